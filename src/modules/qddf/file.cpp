#include "modules/qddf/file.h"

#include <cstring>
#include <limits>

#include "modules/qddf/connection_p.h"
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

// Key order, ties by row id: the order every scan returns records in.
std::string OrderBy(const TableInfo& table, const KeyInfo& key) {
  return " ORDER BY " + KeyColumns(table, key, ", ") + ", rowid LIMIT 1";
}

// The SQL for the reads, made once per file and key.
struct KeySql {
  std::string equal;    // records with exactly this key value, by row id
  std::string after;    // same key value, row id above the given one
  std::string atLeast;  // first record at or after the key value
  std::string above;    // first record after the key value
};

KeySql MakeKeySql(const TableInfo& table, const KeyInfo& key) {
  const std::string select = SelectFrom(table);
  const std::string equal = KeyColumns(table, key, " AND ", " = ?");
  const std::string tuple = "(" + KeyColumns(table, key, ", ") + ")";
  std::string marks = "(";
  for (std::size_t i = 0; i < key.columns.size(); ++i) {
    marks += i == 0 ? "?" : ", ?";
  }
  marks += ")";
  return KeySql{
      .equal = select + equal + " ORDER BY rowid LIMIT 1",
      .after = select + equal + " AND rowid > ? ORDER BY rowid LIMIT 1",
      .atLeast = select + tuple + " >= " + marks + OrderBy(table, key),
      .above = select + tuple + " > " + marks + OrderBy(table, key),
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

void StoreText(unsigned char* buffer, const ColumnInfo& column, std::string_view text) {
  const std::string_view kept = korv::CutUtf8(text, column.width);
  char* field = reinterpret_cast<char*>(buffer + column.offset);
  std::memcpy(field, kept.data(), kept.size());
  std::memset(field + kept.size(), ' ', column.width - kept.size());
}

bool InRange(std::int64_t value, ColumnKind kind) {
  switch (kind) {
    case ColumnKind::kUInt8:
      return value >= 0 && value <= std::numeric_limits<std::uint8_t>::max();
    case ColumnKind::kInt16:
      return value >= std::numeric_limits<std::int16_t>::min() &&
             value <= std::numeric_limits<std::int16_t>::max();
    case ColumnKind::kInt32:
      return value >= std::numeric_limits<std::int32_t>::min() &&
             value <= std::numeric_limits<std::int32_t>::max();
    default:
      return false;
  }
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

void StoreInteger(unsigned char* buffer, const ColumnInfo& column, std::int64_t value) {
  unsigned char* field = buffer + column.offset;
  switch (column.kind) {
    case ColumnKind::kUInt8:
      field[0] = static_cast<std::uint8_t>(value);
      break;
    case ColumnKind::kInt16: {
      const auto narrow = static_cast<std::int16_t>(value);
      std::memcpy(field, &narrow, sizeof narrow);
      break;
    }
    default: {
      const auto narrow = static_cast<std::int32_t>(value);
      std::memcpy(field, &narrow, sizeof narrow);
      break;
    }
  }
}

std::span<unsigned char> DecimalBytes(unsigned char* buffer, const ColumnInfo& column) {
  return std::span<unsigned char>(buffer + column.offset, column.width);
}

// Fills a copy of the record from the statement's row (rowid first, then the
// columns in table order). The caller's buffer changes only when every
// column converted, so a failed read leaves the buffer as it was.
std::int32_t FillRecord(const TableInfo& table, const Statement& row, unsigned char* buffer,
                        std::string& errorText) {
  std::vector<unsigned char> record(buffer, buffer + table.recordSize);
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const ColumnInfo& column = table.columns[i];
    const int index = static_cast<int>(i) + 1;
    switch (column.kind) {
      case ColumnKind::kText:
        StoreText(record.data(), column, row.Text(index));
        break;
      case ColumnKind::kDecimal: {
        const std::size_t digits = 2 * column.width - 1;
        const std::string_view text = row.IsNull(index) ? std::string_view("0") : row.Text(index);
        const auto scaled = korv::packed_bcd::ParseScaled(text, digits, column.places);
        if (!scaled) {
          errorText = std::string(table.table) + "." + column.column + " holds \"" + std::string(text) +
                      "\", not a number of " + std::to_string(digits) + " digits";
          return kDatabaseError;
        }
        korv::packed_bcd::Pack(scaled.value, DecimalBytes(record.data(), column));
        break;
      }
      default: {
        const std::int64_t value = row.Int(index);
        if (!InRange(value, column.kind)) {
          errorText = std::string(table.table) + "." + column.column + " holds " + std::to_string(value) +
                      ", which does not fit its field";
          return kDatabaseError;
        }
        StoreInteger(record.data(), column, value);
        break;
      }
    }
  }
  std::memcpy(buffer, record.data(), table.recordSize);
  return kOk;
}

}  // namespace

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
      StoreInteger(buffer_, column, 0);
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
  int code = SQLITE_OK;
  sqlite3_stmt* statement = connection->Prepare(
      std::string("SELECT 1 FROM ") + table_.table + " LIMIT 0", text, code);
  if (statement == nullptr) {
    return Fail(FromSqlite(code), std::move(text));
  }
  connection_ = connection;
  open_ = true;
  positioned_ = false;
  return Succeed();
}

void FileBase::Close() {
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

// Runs a read that gives at most one row. kOk with the record in the
// buffer and its row id, kNotFound when there was no row.
std::int32_t ReadOne(Connection& connection, const TableInfo& table, const std::string& sql,
                     const std::vector<std::string_view>& values, const std::int64_t* rowId,
                     unsigned char* buffer, std::int64_t& foundRowId, std::string& errorText) {
  int code = SQLITE_OK;
  sqlite3_stmt* prepared = connection.Prepare(sql, errorText, code);
  if (prepared == nullptr) {
    return FromSqlite(code);
  }
  Statement statement(prepared);
  int index = 1;
  for (const std::string_view value : values) {
    statement.BindText(index++, value);
  }
  if (rowId != nullptr) {
    statement.BindInt(index, *rowId);
  }
  code = statement.Step();
  if (code == SQLITE_DONE) {
    return kNotFound;
  }
  if (code != SQLITE_ROW) {
    errorText = connection.LastError();
    return FromSqlite(code);
  }
  foundRowId = statement.Int(0);
  return FillRecord(table, statement, buffer, errorText);
}

}  // namespace

std::int32_t FileBase::Get(const Key& key) {
  if (const std::int32_t checked = CheckKey(key); checked != kOk) {
    return checked;
  }
  const KeyInfo& info = table_.keys[key.index];
  // Copies, because the read replaces the buffer they come from.
  std::vector<std::string> copies;
  for (const std::size_t column : info.columns) {
    copies.emplace_back(FieldText(buffer_, table_.columns[column]));
  }
  const std::vector<std::string_view> values(copies.begin(), copies.end());
  std::int64_t rowId = 0;
  std::string text;
  const std::int32_t result =
      ReadOne(*connection_, table_, SqlFor(table_, key.index).equal, values, nullptr, buffer_, rowId, text);
  if (result != kOk) {
    return Fail(result, result == kNotFound ? std::string() : std::move(text));
  }
  return Succeed();
}

std::int32_t FileBase::Set(const Key& key) {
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

std::int32_t FileBase::Next() {
  if (!open_) {
    return Fail(kNotOpen, std::string(table_.fileName) + " is not open on this thread");
  }
  if (!positioned_) {
    return Fail(kNotPositioned);
  }
  const KeySql& sql = SqlFor(table_, scanKey_);
  const std::vector<std::string_view> values(scanValues_.begin(), scanValues_.end());
  std::int64_t rowId = 0;
  std::string text;
  std::int32_t result = kNotFound;
  if (!afterRecord_) {
    result = ReadOne(*connection_, table_, sql.atLeast, values, nullptr, buffer_, rowId, text);
  } else {
    // Two index seeks instead of one row-value comparison over (key, rowid):
    // SQLite only seeks on the key part of that, which would make a scan of
    // many equal keys quadratic.
    result = ReadOne(*connection_, table_, sql.after, values, &scanRowId_, buffer_, rowId, text);
    if (result == kNotFound) {
      result = ReadOne(*connection_, table_, sql.above, values, nullptr, buffer_, rowId, text);
    }
  }
  if (result == kNotFound) {
    return Fail(kEndOfFile);
  }
  if (result != kOk) {
    return Fail(result, std::move(text));
  }
  scanValues_.clear();
  for (const std::size_t column : table_.keys[scanKey_].columns) {
    scanValues_.emplace_back(FieldText(buffer_, table_.columns[column]));
  }
  scanRowId_ = rowId;
  afterRecord_ = true;
  return Succeed();
}

std::int32_t FileBase::Add() {
  if (!open_) {
    return Fail(kNotOpen, std::string(table_.fileName) + " is not open on this thread");
  }
  std::string sql = std::string("INSERT INTO ") + table_.table + " (";
  std::string marks;
  for (std::size_t i = 0; i < table_.columns.size(); ++i) {
    sql += i == 0 ? "" : ", ";
    sql += table_.columns[i].column;
    marks += i == 0 ? "?" : ", ?";
  }
  sql += ") VALUES (" + marks + ")";
  std::string text;
  int code = SQLITE_OK;
  sqlite3_stmt* prepared = connection_->Prepare(sql, text, code);
  if (prepared == nullptr) {
    return Fail(FromSqlite(code), std::move(text));
  }
  Statement statement(prepared);
  for (std::size_t i = 0; i < table_.columns.size(); ++i) {
    const ColumnInfo& column = table_.columns[i];
    const int index = static_cast<int>(i) + 1;
    switch (column.kind) {
      case ColumnKind::kText:
        statement.BindText(index, FieldText(buffer_, column));
        break;
      case ColumnKind::kDecimal: {
        const auto bytes = DecimalBytes(buffer_, column);
        const auto scaled = korv::packed_bcd::Unpack(bytes);
        if (!scaled) {
          return Fail(kDatabaseError, std::string(column.column) + ": " +
                                          std::string(korv::Describe(scaled.result)));
        }
        statement.BindText(index, korv::packed_bcd::FormatScaled(scaled.value, column.places));
        break;
      }
      default:
        statement.BindInt(index, LoadInteger(buffer_, column));
        break;
    }
  }
  code = statement.Step();
  if (code != SQLITE_DONE) {
    return Fail(FromSqlite(code), connection_->LastError());
  }
  return Succeed();
}

}  // namespace qddf
