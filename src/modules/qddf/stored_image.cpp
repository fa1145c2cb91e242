/*
 * Works out how a table's stored fields pack into an image, and moves them from a query row to the
 * image and on to a record buffer. ConvertRow leaves the work to the statement, whose engine may
 * use the shared template here or its own accessors. Conversion and copying rely on the same
 * StoredLayout, so their offsets agree.
 */
#include "modules/qddf/stored_image_p.h"

#include <cstring>
#include <limits>
#include <span>

#include "modules/qddf/connection_p.h"
#include "modules/qddf/row_conversion_p.h"
#include "platform/core/packed_decimal.h"
#include "platform/core/text.h"

namespace qddf {
namespace {

StoredLayout MakeLayout(const TableInfo& table) {
  StoredLayout layout;
  for (const ColumnInfo& column : table.columns) {
    layout.offsets.push_back(layout.size);
    // The image has no gaps, so only the record side decides whether a run goes on. Fields at 0 (8
    // bytes) and 40 (80 bytes) give runs {0, 0, 8} and {8, 40, 80}, an image of 88 bytes.
    if (!layout.runs.empty() && layout.runs.back().record + layout.runs.back().size == column.offset) {
      layout.runs.back().size += column.width;
    } else {
      layout.runs.push_back({layout.size, column.offset, column.width});
    }
    layout.size += column.width;
  }
  return layout;
}

}  // namespace

const StoredLayout& StoredLayoutOf(const TableInfo& table) {
  // Three small tables; built on first use by any thread, read-only afterwards.
  static const StoredLayout layouts[] = {MakeLayout(kSysconfTable), MakeLayout(kSysdefTable),
                                         MakeLayout(kUserComTable)};
  // The table's id is the index, so the array must keep the order of the id values.
  return layouts[static_cast<std::size_t>(table.id)];
}

std::int32_t ConvertRow(const TableInfo& table, const Statement& row, unsigned char* image,
                        std::string& errorText, std::string_view* texts) {
  return row.ConvertInto(table, image, errorText, texts);
}

std::int32_t EngineStatement::ConvertInto(const TableInfo& table, unsigned char* image,
                                          std::string& errorText, std::string_view* texts) const {
  return row_conversion::Convert(table, *this, image, errorText, texts);
}

void CopyIntoRecord(const TableInfo& table, const unsigned char* image, unsigned char* buffer) {
  for (const StoredLayout::Run& run : StoredLayoutOf(table).runs) {
    std::memcpy(buffer + run.record, image + run.image, run.size);
  }
}

// The casts drop high bits, so Convert checks InRange first. memcpy is needed because packed
// fields may be unaligned, such as HIDDEN at 3491.
void StoreInteger(unsigned char* field, ColumnKind kind, std::int64_t value) {
  switch (kind) {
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

}  // namespace qddf
