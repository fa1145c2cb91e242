// A record's stored fields, converted from one row of the database and packed
// back to back in table order: what a keyed read or a read-ahead keeps until
// it is copied into a file's record buffer. Private to the data module.
//
// Converting first and copying second is what keeps a failed read harmless:
// a row whose value does not fit its field never reaches the buffer, and the
// bytes of a record that are not stored (the FILLER fields) are never touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "modules/qddf/table_p.h"

namespace qddf {

class Statement;

// Where each column's bytes sit in the packed image of its table.
struct StoredLayout {
  // Bytes that lie back to back both in the image and in the record buffer,
  // so that copying an image into a buffer takes one copy per run instead
  // of one per field.
  struct Run {
    std::size_t image;   // offset in the image
    std::size_t record;  // offset in the record buffer
    std::size_t size;
  };
  std::vector<std::size_t> offsets;  // by column, in TableInfo::columns order
  std::vector<Run> runs;             // every stored field, in column order
  std::size_t size = 0;              // bytes of one image
};

// The layout of `table`, worked out once.
const StoredLayout& StoredLayoutOf(const TableInfo& table);

// Converts the statement's row (row id first, then the columns in table
// order) into `image`. kOk, or kDatabaseError with errorText when a value
// does not fit its field; `image` is then partly written and must not be used.
// When `texts` is given (one entry per column), each text column's entry is
// set to the column's value as the statement holds it, valid until the
// statement steps again; the other entries are left as they are.
std::int32_t ConvertRow(const TableInfo& table, const Statement& row, unsigned char* image,
                        std::string& errorText, std::string_view* texts = nullptr);

// Copies every stored field of `image` into the record buffer.
void CopyIntoRecord(const TableInfo& table, const unsigned char* image, unsigned char* buffer);

// Writes a whole number into a record field of the given kind (8, 16 or 32 bits).
void StoreInteger(unsigned char* field, ColumnKind kind, std::int64_t value);

}  // namespace qddf
