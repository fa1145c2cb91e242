// The record decoders: a row of any values, NULL, numbers or text, becomes a
// record of the data module's files or is refused, and never writes outside
// its stored fields. A record made is one the module can read and store
// again: every decimal is valid packed BCD of the stored number, every text
// field is the start of the stored text, blank-padded, integers are the
// stored numbers.
//
// Input: the first byte picks the file; then, per column, a type byte (NULL,
// whole number, text) and the value: 8 bytes for a number, a length byte and
// the bytes for a text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "modules/qddf/connection_p.h"
#include "modules/qddf/stored_image_p.h"
#include "modules/qddf/table_p.h"
#include "platform/core/packed_decimal.h"

namespace {

constexpr unsigned char kUntouched = 0xA5;

// One row as a database engine hands it over: per column NULL, a whole
// number, or text (any bytes), the whole numbers also readable as their text.
class FuzzRow final : public qddf::EngineStatement {
 public:
  enum class Kind { kNull, kInteger, kText };
  struct Value {
    Kind kind = Kind::kNull;
    std::int64_t integer = 0;
    std::string text;
  };
  explicit FuzzRow(std::vector<Value> values) : values_(std::move(values)) {}

  void BindText(int, std::string_view) override {}
  void BindInt(int, std::int64_t) override {}
  qddf::StepResult Step() override { return qddf::StepResult::kRow; }
  void Reset() override {}
  void Send() override {}
  int ColumnCount() const override { return static_cast<int>(values_.size()) + 1; }
  std::int64_t Int(int column) const override {
    if (column == 0) return 1;  // the row id
    const Value& value = values_[column - 1];
    return value.kind == Kind::kInteger ? value.integer : 0;
  }
  std::string_view Text(int column) const override {
    if (column == 0) return "1";
    const Value& value = values_[column - 1];
    return value.kind == Kind::kNull ? std::string_view() : std::string_view(value.text);
  }
  bool IsNull(int column) const override { return column > 0 && values_[column - 1].kind == Kind::kNull; }
  bool IsInteger(int column) const override {
    return column == 0 || values_[column - 1].kind == Kind::kInteger;
  }

 private:
  std::vector<Value> values_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const qddf::TableInfo* tables[] = {&qddf::kSysconfTable, &qddf::kSysdefTable, &qddf::kUserComTable};
  const qddf::TableInfo& table = *tables[input.Byte() % 3];

  std::vector<FuzzRow::Value> values(table.columns.size());
  std::vector<int> types(table.columns.size());
  std::vector<std::int64_t> integers(table.columns.size());
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    types[i] = input.Byte() % 3;
    FuzzRow::Value& value = values[i];
    if (types[i] == 1) {
      integers[i] = input.Int64();
      value = {FuzzRow::Kind::kInteger, integers[i], std::to_string(integers[i])};
    } else if (types[i] == 2) {
      value = {FuzzRow::Kind::kText, 0, input.Text()};
    }
  }
  FuzzRow engineRow(std::move(values));
  qddf::Statement row(&engineRow);
  FUZZ_CHECK(row.Step() == qddf::StepResult::kRow);

  const qddf::StoredLayout& layout = qddf::StoredLayoutOf(table);
  std::vector<unsigned char> image(layout.size);
  std::vector<std::string_view> columnTexts(table.columns.size());
  std::string errorText;
  const std::int32_t converted = qddf::ConvertRow(table, row, image.data(), errorText, columnTexts.data());
  if (converted != qddf::kOk) {
    FUZZ_CHECK(!errorText.empty());
    return 0;
  }
  std::vector<unsigned char> record(table.recordSize, kUntouched);
  qddf::CopyIntoRecord(table, image.data(), record.data());

  std::vector<bool> stored(table.recordSize, false);
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const qddf::ColumnInfo& column = table.columns[i];
    FUZZ_CHECK(column.offset + column.width <= table.recordSize);
    for (std::size_t b = column.offset; b < column.offset + column.width; ++b) stored[b] = true;
    const unsigned char* field = record.data() + column.offset;
    switch (column.kind) {
      case qddf::ColumnKind::kText: {
        const std::string_view text = row.Text(static_cast<int>(i) + 1);
        FUZZ_CHECK(columnTexts[i] == text);
        std::size_t used = column.width;
        while (used > 0 && field[used - 1] == ' ') --used;
        FUZZ_CHECK(used <= text.size());
        FUZZ_CHECK(std::string_view(reinterpret_cast<const char*>(field), used) == text.substr(0, used));
        break;
      }
      case qddf::ColumnKind::kDecimal: {
        const auto number = korv::packed_bcd::Unpack(std::span<const std::uint8_t>(field, column.width));
        FUZZ_CHECK(number.ok());
        if (types[i] == 1) {
          std::int64_t scale = korv::packed_bcd::PowerOfTen(column.places);
          FUZZ_CHECK(number.value == integers[i] * scale);
        }
        break;
      }
      default: {
        if (types[i] != 1) break;
        std::int64_t value = 0;
        if (column.kind == qddf::ColumnKind::kUInt8) {
          value = field[0];
        } else if (column.kind == qddf::ColumnKind::kInt16) {
          std::int16_t narrow;
          std::memcpy(&narrow, field, sizeof narrow);
          value = narrow;
        } else {
          std::int32_t narrow;
          std::memcpy(&narrow, field, sizeof narrow);
          value = narrow;
        }
        FUZZ_CHECK(value == integers[i]);
        break;
      }
    }
  }
  for (std::size_t b = 0; b < table.recordSize; ++b) {
    if (!stored[b]) FUZZ_CHECK(record[b] == kUntouched);  // FILLER bytes are never written
  }
  return 0;
}
