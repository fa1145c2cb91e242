// The data module's files as the launcher and the modules see them: one
// instance of each file per runtime thread, each with its own record buffer,
// its own position and its own last error, over that thread's own database
// connection.
//
//   auto& sysdef = qddf::SYSDEF();          // the calling thread's instance
//   GV::CHKOPEN.OPENFILE(sysdef, "S", 0);
//   sysdef.REC.TYPE = "TPL";
//   sysdef.REC.CODE = "001000";
//   if (sysdef.Get(qddf::SYSDEF_PK_TYPE1) == qddf::kOk) { ... sysdef.REC.VALUE ... }
//
// Reading in key order: put the starting key value into the buffer, Set(key),
// then Next() until it gives non-zero (kEndOfFile at the end). Records with
// equal key values come in the order they were added (by row id), so a scan
// is repeatable. No read holds the database open between calls, so a scan
// that stops half way never blocks another connection that wants to write.
// Next reads the records ahead of the position in batches and hands them out
// one at a time for as long as no connection has committed a change since
// the batch was read; after a change, and after Set, Get, Add or Close, it
// asks again from the last record returned. Each Next therefore gives what a
// query of its own would give at that moment, changes of other users included.
//
// A caller that wants all of its reads to see one state of the database (a
// whole menu load, say) holds a ConsistentRead while it reads; see below.
//
// Instances are made on first use and destroyed when their runtime thread
// ends; a thread's connection is opened by its first Open and closed with the
// thread. A reference to an instance must not be handed to another thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modules/qddf/records.h"
#include "modules/qddf/result.h"

namespace qddf {

enum class FileId : std::uint8_t { SYSCONF, SYSDEF, USER_COM };

// A key of one file; the named constants below are the only keys.
struct Key {
  FileId file;
  std::uint8_t index;  // which of the file's keys
  const char* name;
};

inline constexpr Key SYSCONF_DK_TYPEDESC{FileId::SYSCONF, 0, "SYSCONF:DK_TYPEDESC"};
inline constexpr Key SYSDEF_PK_TYPE1{FileId::SYSDEF, 0, "SYSDEF:PK_TYPE1"};
inline constexpr Key SYSDEF_DK_TYPEDESC{FileId::SYSDEF, 1, "SYSDEF:DK_TYPEDESC"};
inline constexpr Key UCO_PK_COMPANY{FileId::USER_COM, 0, "UCO:PK_COMPANY"};

struct TableInfo;
class Connection;
class ReadAhead;

class FileBase {
 public:
  FileBase(const FileBase&) = delete;
  FileBase& operator=(const FileBase&) = delete;
  virtual ~FileBase();

  // Opens the file on the calling thread's connection to the installation's
  // database. Opening an open file does nothing and succeeds.
  std::int32_t Open();
  void Close();
  bool IsOpen() const { return open_; }

  // Reads the record whose key fields equal those in the buffer (trailing
  // blanks ignored). For a key that is not unique, the first such record by
  // row id. On failure the buffer keeps what it held and Error() says why.
  std::int32_t Get(const Key& key);
  // Positions the file before the first record whose key value is at or
  // after the key fields in the buffer. Reads nothing.
  std::int32_t Set(const Key& key);
  // Reads the next record in the order of the key given to the last Set into
  // the buffer. kEndOfFile after the last one.
  std::int32_t Next();

  // Adds the buffer as a new record.
  std::int32_t Add();
  // Removes the record the last Get or Next read. For the administrator's
  // tools; kNotPositioned when no record has been read since the last Set,
  // Add or Delete.
  std::int32_t Delete();
  // Writes the buffer over the record whose values of `key` (a unique key)
  // equal the buffer's; kNotFound when there is none.
  std::int32_t Put(const Key& key);
  // Removes the record whose values of `key` (a unique key) equal the
  // buffer's; kNotFound when there is none.
  std::int32_t Delete(const Key& key);

  // The result of the last operation, 0 when it worked, and a text for logs
  // (the database's own message for kDatabaseError and kBusy).
  std::int32_t Error() const { return error_; }
  const std::string& ErrorText() const { return errorText_; }

  FileId Id() const;
  const char* Name() const;

  // Clears the buffer: texts blank, numbers zero.
  void Clear();

 protected:
  FileBase(const TableInfo& table, void* buffer);

 private:
  std::int32_t Fail(std::int32_t code, std::string text = {});
  std::int32_t Succeed();
  std::int32_t CheckKey(const Key& key);
  // Runs `sql` with the buffer's fields (when `record` is Yes), then the
  // values of key `key` (when given) as its parameters. A write by key that
  // changes no record fails with kNotFound.
  enum class BindRecord { No, Yes };
  std::int32_t Write(const std::string& sql, BindRecord record,
                     std::optional<std::uint8_t> key = std::nullopt);
  std::int32_t ReadBatch();
  void DropReadAhead();
  void SendNextBatch(const std::string& sql, std::size_t batch);
  void DropSentBatch();

  const TableInfo& table_;
  unsigned char* buffer_;
  bool open_ = false;
  Connection* connection_ = nullptr;
  std::int32_t error_ = kOk;
  std::string errorText_;

  // Where Next goes on from: the key Set chose, the key's values of the last
  // record returned as stored (or of the buffer at Set) and that record's row id.
  bool positioned_ = false;
  bool afterRecord_ = false;
  std::uint8_t scanKey_ = 0;
  std::vector<std::string> scanValues_;
  std::int64_t scanRowId_ = 0;
  // The row id of the record the last Get or Next read; 0 for none.
  std::int64_t readRowId_ = 0;
  // The records after the position, made on the first Next.
  std::unique_ptr<ReadAhead> readAhead_;
  // The batch after the read-ahead, asked for during a held read before it
  // is needed: from which key values and row id, at which stamp.
  struct SentBatch;
  std::unique_ptr<SentBatch> sentBatch_;
};

template <typename Record>
class File final : public FileBase {
 public:
  explicit File(const TableInfo& table) : FileBase(table, &REC) {}
  // The record buffer: key values go in before Get and Set, records come out.
  Record REC{};
};

using SysconfFile = File<SYSCONF_RECORD>;
using SysdefFile = File<SYSDEF_RECORD>;
using UserComFile = File<USER_COM_RECORD>;

// The calling thread's instances.
SysconfFile& SYSCONF();
SysdefFile& SYSDEF();
UserComFile& USER_COM();

// Closes the calling thread's files and its connection. Done for every
// runtime thread as it ends, and by QDDF_KILL for the thread calling it.
void CloseThreadFiles();

// Holds the calling thread's reads to one state of the database while it
// lives: every Get, Set and Next of the thread's files in between sees the
// database as it stood when the ConsistentRead was made, and changes other
// users commit meanwhile are seen only by reads after it ends. Because
// nothing can change under it, a long scan then costs one query per batch of
// records and no check of the database per record.
//
//   {
//     const qddf::ConsistentRead consistent;   // before the first read
//     sysconf.Set(...); while (sysconf.Next() == qddf::kOk) { ... }
//   }                                          // other users' changes seen again
//
// It is a read transaction held open on the thread's connection. With the
// default rollback journal, it holds the database's read lock: another
// connection that commits meanwhile waits for it (up to its busy timeout,
// and gets kBusy after that), so hold one only for reads that do not wait
// for a person or another thread. In WAL mode writers go on and commit as
// usual; the reads simply do not see their changes. Rows the thread itself
// adds meanwhile are seen by its reads and committed when the last one ends.
//
// Nesting on one thread joins the outer one. Making one never waits: while
// another connection is committing, or without a database, Held() is false
// and every read goes on as usual, each seeing the database at its own
// moment and waiting for locks as it always does. Not to be handed to
// another thread.
class ConsistentRead {
 public:
  ConsistentRead();
  ~ConsistentRead();
  ConsistentRead(const ConsistentRead&) = delete;
  ConsistentRead& operator=(const ConsistentRead&) = delete;

  bool Held() const { return heldRead_ != 0; }
  // Why it is not held: kOk when it is, otherwise the error and its text.
  std::int32_t Error() const { return error_; }
  const std::string& ErrorText() const { return errorText_; }

 private:
  std::uint64_t heldRead_ = 0;
  std::int32_t error_ = kOk;
  std::string errorText_;
};

// Makes the calling thread's writes (Add, Put, Delete) between its making and
// Commit land together or not at all: a WriteTransaction that ends without
// Commit rolls them back. It takes the database's write lock when it is
// made, waiting for another writer up to the busy timeout; reads of the
// thread's files in between see its own changes. For the administrator's
// tools, which replace many definitions at once, and for a user's own toolbar
// record. One per thread at a time,
// not together with a ConsistentRead; not to be handed to another thread.
class WriteTransaction {
 public:
  WriteTransaction();
  ~WriteTransaction();
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;

  // Whether the transaction began; when not, Error() says why.
  bool Held() const { return held_; }
  // Makes the writes permanent. kOk, or the error, after which nothing of
  // them is kept.
  std::int32_t Commit();
  std::int32_t Error() const { return error_; }
  const std::string& ErrorText() const { return errorText_; }

 private:
  bool held_ = false;
  std::int32_t error_ = kOk;
  std::string errorText_;
};

}  // namespace qddf
