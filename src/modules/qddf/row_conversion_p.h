// Converting one row of a query into the packed image of a record's stored
// fields (stored_image_p.h), written once for any way of reading a row's
// columns. Private to the data module.
//
// `Row` reads the current row's columns, 0-based with the row id first:
//   std::string_view Text(int) const; std::int64_t Int(int) const;
//   bool IsInteger(int) const; bool IsNull(int) const;
// Every engine's statements convert through EngineStatement's accessors; an
// engine may convert with its own, direct ones (SQLite does, so a long scan
// makes no virtual call per column), and both give the same bytes and the
// same failures.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "modules/qddf/result.h"
#include "modules/qddf/stored_image_p.h"
#include "modules/qddf/table_p.h"
#include "platform/core/packed_decimal.h"
#include "platform/core/text.h"

namespace qddf::row_conversion {

// The scaled value of a decimal column that holds a whole number, as
// ParseScaled would read its decimal text: false when the number has more
// whole digits than the field has room for (ParseScaled then says so).
inline bool ScaleWhole(std::int64_t whole, std::size_t digits, std::size_t places, std::int64_t& scaled) {
  const std::uint64_t magnitude =
      whole < 0 ? 0 - static_cast<std::uint64_t>(whole) : static_cast<std::uint64_t>(whole);
  if (magnitude > static_cast<std::uint64_t>(korv::packed_bcd::PowerOfTen(digits - places) - 1)) {
    return false;
  }
  const auto value = static_cast<std::int64_t>(magnitude) * korv::packed_bcd::PowerOfTen(places);
  scaled = whole < 0 ? -value : value;
  return true;
}

inline void StoreText(unsigned char* field, std::size_t width, std::string_view text) {
  const std::string_view kept = korv::CutUtf8(text, width);
  // A NULL column's text has no data at all, which memcpy may not be given.
  if (!kept.empty()) std::memcpy(field, kept.data(), kept.size());
  std::memset(field + kept.size(), ' ', width - kept.size());
}

inline bool InRange(std::int64_t value, ColumnKind kind) {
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

// As ConvertRow (stored_image_p.h), reading the columns through `row`.
template <class Row>
std::int32_t Convert(const TableInfo& table, const Row& row, unsigned char* image, std::string& errorText,
                     std::string_view* texts) {
  const StoredLayout& layout = StoredLayoutOf(table);
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const ColumnInfo& column = table.columns[i];
    unsigned char* field = image + layout.offsets[i];
    const int index = static_cast<int>(i) + 1;
    switch (column.kind) {
      case ColumnKind::kText: {
        const std::string_view text = row.Text(index);
        StoreText(field, column.width, text);
        if (texts != nullptr) texts[i] = text;
        break;
      }
      case ColumnKind::kDecimal: {
        const std::size_t digits = 2 * column.width - 1;
        // Whole numbers, which most decimal columns hold, are scaled as they
        // are instead of through their text.
        std::int64_t whole = 0;
        if (row.IsInteger(index) && ScaleWhole(row.Int(index), digits, column.places, whole)) {
          korv::packed_bcd::Pack(whole, std::span<unsigned char>(field, column.width));
          break;
        }
        const std::string_view text = row.IsNull(index) ? std::string_view("0") : row.Text(index);
        const auto scaled = korv::packed_bcd::ParseScaled(text, digits, column.places);
        if (!scaled) {
          errorText = std::string(table.table) + "." + column.column + " holds \"" + std::string(text) +
                      "\", not a number of " + std::to_string(digits) + " digits";
          return kDatabaseError;
        }
        korv::packed_bcd::Pack(scaled.value, std::span<unsigned char>(field, column.width));
        break;
      }
      default: {
        const std::int64_t value = row.Int(index);
        if (!InRange(value, column.kind)) {
          errorText = std::string(table.table) + "." + column.column + " holds " + std::to_string(value) +
                      ", which does not fit its field";
          return kDatabaseError;
        }
        StoreInteger(field, column.kind, value);
        break;
      }
    }
  }
  return kOk;
}

}  // namespace qddf::row_conversion
