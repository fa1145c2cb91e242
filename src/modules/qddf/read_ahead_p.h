// The records a file has read ahead of its position in key order, so that a
// long scan costs one query per batch of records instead of one or two per
// record. Private to the data module.
//
// Design: one ReadAhead per file instance, so per runtime thread, used only
// by that thread. It holds converted records, never an open statement: the
// batch is read in one call and every statement is reset before that call
// returns, so no read transaction stays open between two Next calls.
//
// Invariants:
// 1. The records are those that followed the file's position, in key order,
//    when the database stood at `stamp`.
// 2. A record is handed out only while the database still stands at `stamp`
//    (no commit by any connection since), so Next gives exactly what a query
//    of its own would give. Otherwise the batch is dropped and read anew from
//    the last record handed out.
// 3. A batch ends before the first row that did not convert: that row is met
//    again by the next query and reported then, as a query of its own would.
// 4. Each record keeps its key values as stored, beside its converted image:
//    the buffer shows a value trimmed of trailing blanks and cut to its
//    field, and a scan that went on from that would meet the record again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "modules/qddf/connection_p.h"
#include "modules/qddf/table_p.h"

namespace qddf {

// Room made for a batch at first. The engine says how many records a query
// reads (Engine::ScanBatch): 256 on SQLite, so a scanning thread keeps about
// 140 KB of SYSCONF records of about 540 bytes; more on a server, where each
// query is a round trip.
inline constexpr std::size_t kReadAheadRecords = 256;
// Records a query reads on a server, where each query is a round trip.
inline constexpr std::size_t kServerReadAheadRecords = 2048;

class ReadAhead {
 public:
  explicit ReadAhead(const TableInfo& table);

  // Forgets the records (keeping the memory for the next batch).
  void Drop();
  // Forgets the records and gives back the memory.
  void Release();

  bool HasRecord() const { return next_ < rowIds_.size(); }
  std::size_t Count() const { return rowIds_.size(); }

  // Converts the statement's row into a new record of the batch, keeping the
  // stored values of the key columns `keyColumns` (indices into the table's
  // columns). On a conversion failure the row is not kept and the text says why.
  std::int32_t Append(const Statement& row, const std::vector<std::size_t>& keyColumns,
                      std::string& errorText);

  // Copies the next record's stored fields into the buffer, its key values as
  // stored into `keyValues` (one per key column), and hands out its row id.
  std::int64_t TakeInto(unsigned char* buffer, std::vector<std::string>& keyValues);

  // The key values as stored and the row id of the batch's last record.
  void LastKey(std::vector<std::string>& keyValues, std::int64_t& rowId) const;

  ChangeStamp stamp;

 private:
  const TableInfo& table_;
  std::size_t imageSize_;
  std::vector<unsigned char> images_;  // room for a batch; the first Count() images are it
  std::vector<std::int64_t> rowIds_;
  // The key values of the batch back to back; keyEnds_ holds where each ends,
  // keyColumns_ values per record.
  std::string keyTexts_;
  std::vector<std::size_t> keyEnds_;
  std::size_t keyColumns_ = 0;
  std::size_t next_ = 0;
  // The text columns of the row being appended, as the statement holds them.
  std::vector<std::string_view> rowTexts_;
};

}  // namespace qddf
