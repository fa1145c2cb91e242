#include "modules/qddf/file.h"

#include <cstring>

#include "modules/qddf/connection_p.h"
#include "modules/qddf/read_ahead_p.h"
#include "modules/qddf/stored_image_p.h"
#include "modules/qddf/table_p.h"
#include "platform/core/packed_decimal.h"
#include "platform/core/text.h"

namespace qddf {
namespace {

std::string ColumnList(const TableInfo& table) {
  std::string list = "rowid";
  for (const ColumnInfo& column : table.columns) {
    list += ", ";
    list += column.column;
  }
  return list;
}

std::string KeyColumns(const TableInfo& table, const KeyInfo& key, const char* separator,
                       const char* suffix = "") {
  std::string text;
  for (std::size_t i = 0; i < key.columns.size(); ++i) {
    if (i > 0) {
      text += separator;
    }
    text += table.columns[key.columns[i]].column;
    text += suffix;
  }
  return text;
}

std::string SelectFrom(const TableInfo& table) {
  return "SELECT " + ColumnList(table) + " FROM " + table.table + " WHERE ";
}

// Key order, ties by row id: the order every scan returns records in. The
// last parameter is the number of records to read.
std::string OrderBy(const TableInfo& table, const KeyInfo& key) {
  return " ORDER BY " + KeyColumns(table, key, ", ") + ", rowid LIMIT ?";
}

// The SQL for the reads, made once per file and key. The scans read up to
// as many records as their last parameter says.
struct KeySql {
  std::string equal;    // the first record with exactly this key value, by row id
  std::string after;    // same key value, row id above the given one
  std::string atLeast;  // records at or after the key value
  std::string above;    // records after the key value
  std::string beyond;   // records after the key value and row id, in one query
};

KeySql MakeKeySql(const TableInfo& table, const KeyInfo& key) {
  const std::string select = SelectFrom(table);
  const std::string equal = KeyColumns(table, key, " AND ", " = ?");
  // Built by appending: GCC 12 warns falsely about `"(" + std::string&&`.
  std::string tuple = "(";
  tuple += KeyColumns(table, key, ", ");
  tuple += ")";
  std::string marks = "(";
  for (std::size_t i = 0; i < key.columns.size(); ++i) {
    marks += i == 0 ? "?" : ", ?";
  }
  marks += ")";
  std::string withRowId = "(";
  withRowId += KeyColumns(table, key, ", ");
  withRowId += ", rowid) > ";
  withRowId += marks.substr(0, marks.size() - 1) + ", ?)";
  return KeySql{
      .equal = select + equal + " ORDER BY rowid LIMIT 1",
      .after = select + equal + " AND rowid > ? ORDER BY rowid LIMIT ?",
      .atLeast = select + tuple + " >= " + marks + OrderBy(table, key),
      .above = select + tuple + " > " + marks + OrderBy(table, key),
      .beyond = select + withRowId + OrderBy(table, key),
  };
}

const KeySql& SqlFor(const TableInfo& table, std::size_t key) {
  // Three small tables of at most two keys; built on first use by any
  // thread, read-only afterwards.
  static const std::vector<std::vector<KeySql>> all = [] {
    std::vector<std::vector<KeySql>> sql(3);
    for (const TableInfo* info : {&kSysconfTable, &kSysdefTable, &kUserComTable}) {
      for (const KeyInfo& keyInfo : info->keys) {
        sql[static_cast<std::size_t>(info->id)].push_back(MakeKeySql(*info, keyInfo));
      }
    }
    return sql;
  }();
  return all[static_cast<std::size_t>(table.id)][key];
}

std::string_view FieldText(const unsigned char* buffer, const ColumnInfo& column) {
  return korv::ClipRight(
      std::string_view(reinterpret_cast<const char*>(buffer + column.offset), column.width));
}

std::int64_t LoadInteger(const unsigned char* buffer, const ColumnInfo& column) {
  const unsigned char* field = buffer + column.offset;
  switch (column.kind) {
    case ColumnKind::kUInt8:
      return field[0];
    case ColumnKind::kInt16: {
      std::int16_t value;
      std::memcpy(&value, field, sizeof value);
      return value;
    }
    default: {
      std::int32_t value;
      std::memcpy(&value, field, sizeof value);
      return value;
    }
  }
}

std::span<unsigned char> DecimalBytes(unsigned char* buffer, const ColumnInfo& column) {
  return std::span<unsigned char>(buffer + column.offset, column.width);
}

}  // namespace

struct FileBase::SentBatch {
  EngineStatement* statement;
  std::vector<std::string> values;
  std::int64_t rowId;
  ChangeStamp stamp;
};

FileBase::FileBase(const TableInfo& table, void* buffer)
    : table_(table), buffer_(static_cast<unsigned char*>(buffer)) {}

FileBase::~FileBase() = default;

FileId FileBase::Id() const { return table_.id; }
const char* FileBase::Name() const { return table_.fileName; }

std::int32_t FileBase::Fail(std::int32_t code, std::string text) {
  error_ = code;
  errorText_ = text.empty() ? std::string(Describe(code)) : std::move(text);
  return code;
}

std::int32_t FileBase::Succeed() {
  error_ = kOk;
  errorText_.clear();
  return kOk;
}

void FileBase::Clear() {
  std::memset(buffer_, ' ', table_.recordSize);
  for (const ColumnInfo& column : table_.columns) {
    if (column.kind == ColumnKind::kDecimal) {
      korv::packed_bcd::Pack(0, DecimalBytes(buffer_, column));
    } else if (column.kind != ColumnKind::kText) {
      StoreInteger(buffer_ + column.offset, column.kind, 0);
    }
  }
}

std::int32_t FileBase::Open() {
  if (open_) {
    return Succeed();
  }
  std::string text;
  Connection* connection = nullptr;
  const std::int32_t result = ThreadConnection(connection, text);
  if (result != kOk) {
    return Fail(result, std::move(text));
  }
  // The table must be there; a database of another program is not ours.
  std::int32_t code = kOk;
  EngineStatement* statement =
      connection->Prepare(std::string("SELECT 1 FROM ") + table_.table + " LIMIT 0", text, code);
  if (statement == nullptr) {
    return Fail(code, std::move(text));
  }
  // Running it finds a missing table on an engine that prepares late.
  const StepResult checked = statement->Step();
  statement->Reset();
  if (checked == StepResult::kError) {
    return Fail(connection->LastCode(), connection->LastError());
  }
  connection_ = connection;
  open_ = true;
  positioned_ = false;
  return Succeed();
}

void FileBase::Close() {
  DropSentBatch();
  if (readAhead_) {
    readAhead_->Release();
  }
  open_ = false;
  positioned_ = false;
  connection_ = nullptr;
  Succeed();
}

std::int32_t FileBase::CheckKey(const Key& key) {
  if (!open_) {
    return Fail(kNotOpen, std::string(table_.fileName) + " is not open on this thread");
  }
  if (key.file != table_.id || key.index >= table_.keys.size()) {
    return Fail(kWrongKey, std::string(key.name) + " is not a key of " + table_.fileName);
  }
  return kOk;
}

namespace {

// Binds the key values, the row id when there is one, and the number of
// records when the query reads more than one.
void BindScan(Statement& statement, const std::vector<std::string>& values, const std::int64_t* rowId,
              std::size_t limit) {
  int index = 1;
  for (const std::string& value : values) {
    statement.BindText(index++, value);
  }
  if (rowId != nullptr) {
    statement.BindInt(index++, *rowId);
  }
  if (limit != 0) {
    statement.BindInt(index, static_cast<std::int64_t>(limit));
  }
}

// Runs a scan query and appends up to `limit` records to the read-ahead.
// kOk when the query ran to its end (fewer records than asked for mean there
// are no more), otherwise the error of the row or step it stopped at, with
// the records before it kept.
std::int32_t ReadInto(Connection& connection, const std::string& sql, const std::vector<std::string>& values,
                      const std::int64_t* rowId, std::size_t limit,
                      const std::vector<std::size_t>& keyColumns, ReadAhead& ahead, std::string& errorText,
                      EngineStatement* sent = nullptr) {
  std::int32_t code = kOk;
  EngineStatement* prepared = sent != nullptr ? sent : connection.Prepare(sql, errorText, code);
  if (prepared == nullptr) {
    return code;
  }
  Statement statement(prepared);
  if (sent == nullptr) {
    BindScan(statement, values, rowId, limit);
  }
  StepResult step;
  while ((step = statement.Step()) == StepResult::kRow) {
    if (const std::int32_t appended = ahead.Append(statement, keyColumns, errorText); appended != kOk) {
      return appended;
    }
  }
  if (step != StepResult::kDone) {
    errorText = connection.LastError();
    return connection.LastCode();
  }
  return kOk;
}

}  // namespace

void FileBase::DropReadAhead() {
  if (readAhead_) {
    readAhead_->Drop();
  }
  DropSentBatch();
}

void FileBase::DropSentBatch() {
  if (sentBatch_) {
    sentBatch_->statement->Reset();
    sentBatch_.reset();
  }
}

// During a held read nothing changes what the next batch will hold, so on
// an engine that runs its queries elsewhere it is asked for as soon as this
// one is in, and the server reads it while the caller works through this one.
void FileBase::SendNextBatch(const std::string& sql, std::size_t batch) {
  ReadAhead& ahead = *readAhead_;
  if (ahead.stamp.heldRead == 0 || ahead.Count() < batch) {
    return;
  }
  std::string text;
  std::int32_t code = kOk;
  EngineStatement* statement = connection_->Prepare(sql, text, code);
  if (statement == nullptr) {
    return;
  }
  auto sent = std::make_unique<SentBatch>(SentBatch{statement, {}, 0, ahead.stamp});
  ahead.LastKey(sent->values, sent->rowId);
  int index = 1;
  for (const std::string& value : sent->values) statement->BindText(index++, value);
  statement->BindInt(index++, sent->rowId);
  statement->BindInt(index, static_cast<std::int64_t>(batch));
  statement->Send();
  sentBatch_ = std::move(sent);
}

std::int32_t FileBase::Get(const Key& key) {
  if (const std::int32_t checked = CheckKey(key); checked != kOk) {
    return checked;
  }
  DropReadAhead();
  const KeyInfo& info = table_.keys[key.index];
  std::string text;
  std::int32_t code = kOk;
  EngineStatement* prepared = connection_->Prepare(SqlFor(table_, key.index).equal, text, code);
  if (prepared == nullptr) {
    return Fail(code, std::move(text));
  }
  Statement statement(prepared);
  int index = 1;
  for (const std::size_t column : info.columns) {
    statement.BindText(index++, FieldText(buffer_, table_.columns[column]));
  }
  const StepResult step = statement.Step();
  if (step == StepResult::kDone) {
    return Fail(kNotFound);
  }
  if (step != StepResult::kRow) {
    return Fail(connection_->LastCode(), connection_->LastError());
  }
  std::vector<unsigned char> image(StoredLayoutOf(table_).size);
  if (const std::int32_t converted = ConvertRow(table_, statement, image.data(), text); converted != kOk) {
    return Fail(converted, std::move(text));
  }
  CopyIntoRecord(table_, image.data(), buffer_);
  readRowId_ = statement.Int(0);
  return Succeed();
}

std::int32_t FileBase::Set(const Key& key) {
  DropReadAhead();
  readRowId_ = 0;
  if (const std::int32_t checked = CheckKey(key); checked != kOk) {
    positioned_ = false;
    return checked;
  }
  scanKey_ = key.index;
  scanValues_.clear();
  for (const std::size_t column : table_.keys[key.index].columns) {
    scanValues_.emplace_back(FieldText(buffer_, table_.columns[column]));
  }
  positioned_ = true;
  afterRecord_ = false;
  scanRowId_ = 0;
  return Succeed();
}

// Reads the records that follow the position into the read-ahead, stamped
// with where the database stood before the first of them was read: a commit
// that lands while the batch is read makes the stamp stale, so at worst the
// batch is read once more.
std::int32_t FileBase::ReadBatch() {
  if (!readAhead_) {
    readAhead_ = std::make_unique<ReadAhead>(table_);
  }
  ReadAhead& ahead = *readAhead_;
  ahead.Drop();
  std::string text;
  std::int32_t result = connection_->Stamp(ahead.stamp, text);
  if (result != kOk) {
    return Fail(result, std::move(text));
  }
  const KeySql& sql = SqlFor(table_, scanKey_);
  const KeyInfo& key = table_.keys[scanKey_];
  const std::vector<std::size_t>& keyColumns = key.columns;
  const std::size_t batch = connection_->Database().ScanBatch();
  const bool oneQuery = connection_->Database().SeeksRowValues();
  // The batch asked for ahead is used when the scan stands where it was
  // asked from and nothing has changed since.
  EngineStatement* sent = nullptr;
  if (sentBatch_ && afterRecord_ && sentBatch_->values == scanValues_ && sentBatch_->rowId == scanRowId_ &&
      sentBatch_->stamp == ahead.stamp) {
    sent = sentBatch_->statement;
    sentBatch_.reset();
  }
  DropSentBatch();
  if (!afterRecord_) {
    result = ReadInto(*connection_, sql.atLeast, scanValues_, nullptr, batch, keyColumns, ahead, text);
  } else if (oneQuery) {
    result =
        ReadInto(*connection_, sql.beyond, scanValues_, &scanRowId_, batch, keyColumns, ahead, text, sent);
  } else {
    // Two index seeks instead of one row-value comparison over (key, rowid):
    // SQLite only seeks on the key part of that, which would make a scan of
    // many equal keys quadratic. A unique key has no second record with the
    // same value, so there the first query is left out.
    if (!key.unique) {
      result = ReadInto(*connection_, sql.after, scanValues_, &scanRowId_, batch, keyColumns, ahead, text);
    }
    if (result == kOk && ahead.Count() < batch) {
      result = ReadInto(*connection_, sql.above, scanValues_, nullptr, batch - ahead.Count(), keyColumns,
                        ahead, text);
    }
  }
  if (!ahead.HasRecord()) {
    return result == kOk ? Fail(kEndOfFile) : Fail(result, std::move(text));
  }
  if (result == kOk && oneQuery) {
    SendNextBatch(sql.beyond, batch);
  }
  // The records before a failure are good; the failure comes back when the
  // next batch starts with its row.
  return kOk;
}

std::int32_t FileBase::Next() {
  if (!open_) {
    return Fail(kNotOpen, std::string(table_.fileName) + " is not open on this thread");
  }
  if (!positioned_) {
    return Fail(kNotPositioned);
  }
  if (readAhead_ && readAhead_->HasRecord()) {
    ChangeStamp now;
    std::string text;
    if (const std::int32_t stamped = connection_->Stamp(now, text); stamped != kOk) {
      readAhead_->Drop();
      return Fail(stamped, std::move(text));
    }
    if (!(now == readAhead_->stamp)) {
      readAhead_->Drop();
    }
  }
  if (!readAhead_ || !readAhead_->HasRecord()) {
    if (const std::int32_t read = ReadBatch(); read != kOk) {
      return read;
    }
  }
  // The scan goes on from the record's key values as stored, not as the
  // buffer shows them (trimmed of trailing blanks, cut to the field): from
  // those the next query would find the same record again.
  scanRowId_ = readAhead_->TakeInto(buffer_, scanValues_);
  readRowId_ = scanRowId_;
  afterRecord_ = true;
  return Succeed();
}

std::int32_t FileBase::Add() {
  if (!open_) {
    return Fail(kNotOpen, std::string(table_.fileName) + " is not open on this thread");
  }
  DropReadAhead();
  readRowId_ = 0;
  std::string sql = std::string("INSERT INTO ") + table_.table + " (";
  std::string marks;
  for (std::size_t i = 0; i < table_.columns.size(); ++i) {
    sql += i == 0 ? "" : ", ";
    sql += table_.columns[i].column;
    marks += i == 0 ? "?" : ", ?";
  }
  sql += ") VALUES (" + marks + ")";
  return Write(sql, BindRecord::Yes);
}

std::int32_t FileBase::Put(const Key& key) {
  if (const std::int32_t checked = CheckKey(key); checked != kOk) {
    return checked;
  }
  if (!table_.keys[key.index].unique) {
    return Fail(kWrongKey, std::string(key.name) + " does not name one record");
  }
  DropReadAhead();
  std::string sql = std::string("UPDATE ") + table_.table + " SET ";
  for (std::size_t i = 0; i < table_.columns.size(); ++i) {
    sql += i == 0 ? "" : ", ";
    sql += table_.columns[i].column;
    sql += " = ?";
  }
  sql += " WHERE " + KeyColumns(table_, table_.keys[key.index], " AND ", " = ?");
  return Write(sql, BindRecord::Yes, key.index);
}

std::int32_t FileBase::Delete(const Key& key) {
  if (const std::int32_t checked = CheckKey(key); checked != kOk) {
    return checked;
  }
  if (!table_.keys[key.index].unique) {
    return Fail(kWrongKey, std::string(key.name) + " does not name one record");
  }
  DropReadAhead();
  const std::string sql = std::string("DELETE FROM ") + table_.table + " WHERE " +
                          KeyColumns(table_, table_.keys[key.index], " AND ", " = ?");
  return Write(sql, BindRecord::No, key.index);
}

std::int32_t FileBase::Write(const std::string& sql, BindRecord record, std::optional<std::uint8_t> key) {
  std::string text;
  std::int32_t code = kOk;
  EngineStatement* prepared = connection_->Prepare(sql, text, code);
  if (prepared == nullptr) {
    return Fail(code, std::move(text));
  }
  Statement statement(prepared);
  int index = 1;
  for (std::size_t i = 0; record == BindRecord::Yes && i < table_.columns.size(); ++i, ++index) {
    const ColumnInfo& column = table_.columns[i];
    switch (column.kind) {
      case ColumnKind::kText:
        statement.BindText(index, FieldText(buffer_, column));
        break;
      case ColumnKind::kDecimal: {
        const auto bytes = DecimalBytes(buffer_, column);
        const auto scaled = korv::packed_bcd::Unpack(bytes);
        if (!scaled) {
          return Fail(kDatabaseError,
                      std::string(column.column) + ": " + std::string(korv::Describe(scaled.result)));
        }
        statement.BindText(index, korv::packed_bcd::FormatScaled(scaled.value, column.places));
        break;
      }
      default:
        statement.BindInt(index, LoadInteger(buffer_, column));
        break;
    }
  }
  if (key) {
    for (const std::size_t column : table_.keys[*key].columns) {
      statement.BindText(index++, FieldText(buffer_, table_.columns[column]));
    }
  }
  if (statement.Step() != StepResult::kDone) {
    return Fail(connection_->LastCode(), connection_->LastError());
  }
  if (key && connection_->Database().Changes() == 0) {
    return Fail(kNotFound);
  }
  return Succeed();
}

std::int32_t FileBase::Delete() {
  if (!open_) {
    return Fail(kNotOpen, std::string(table_.fileName) + " is not open on this thread");
  }
  if (readRowId_ == 0) {
    return Fail(kNotPositioned);
  }
  DropReadAhead();
  std::string text;
  std::int32_t code = kOk;
  EngineStatement* prepared =
      connection_->Prepare(std::string("DELETE FROM ") + table_.table + " WHERE rowid = ?", text, code);
  if (prepared == nullptr) {
    return Fail(code, std::move(text));
  }
  Statement statement(prepared);
  statement.BindInt(1, readRowId_);
  if (statement.Step() != StepResult::kDone) {
    return Fail(connection_->LastCode(), connection_->LastError());
  }
  // A scan goes on after the removed record, from its key values and row id.
  readRowId_ = 0;
  return Succeed();
}

WriteTransaction::WriteTransaction() {
  Connection* connection = nullptr;
  error_ = ThreadConnection(connection, errorText_);
  if (error_ == kOk) {
    error_ = connection->BeginWrite(errorText_);
  }
  held_ = error_ == kOk;
}

WriteTransaction::~WriteTransaction() {
  if (!held_) {
    return;
  }
  if (Connection* connection = OpenThreadConnection()) {
    connection->RollbackWrite();
  }
}

std::int32_t WriteTransaction::Commit() {
  if (!held_) {
    return error_ == kOk ? kDatabaseError : error_;
  }
  held_ = false;
  Connection* connection = OpenThreadConnection();
  if (connection == nullptr) {
    error_ = kDatabaseError;
    errorText_ = "the connection of the transaction is gone";
    return error_;
  }
  error_ = connection->CommitWrite(errorText_);
  return error_;
}

ConsistentRead::ConsistentRead() {
  Connection* connection = nullptr;
  error_ = ThreadConnection(connection, errorText_);
  if (error_ == kOk) {
    error_ = connection->BeginHeldRead(errorText_);
  }
  if (error_ == kOk) {
    heldRead_ = connection->HeldRead();
  }
}

ConsistentRead::~ConsistentRead() {
  if (heldRead_ == 0) {
    return;
  }
  // The thread's connection may have been closed or replaced meanwhile; its
  // transaction went with it then.
  Connection* connection = OpenThreadConnection();
  if (connection != nullptr && connection->HeldRead() == heldRead_) {
    connection->EndHeldRead();
  }
}

}  // namespace qddf
