// The packed decimal: text that reads as a number is written back as text
// that reads as the same number, and packed bytes that read as a number are
// packed again to the same number, for fields of several sizes.
//
// Input: the first byte picks text (even) or packed bytes (odd); the rest is
// the text or the bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/core/packed_decimal.h"

namespace {

template <std::size_t Bytes, std::size_t Places>
void FromText(std::string_view text) {
  using Number = korv::PackedDecimal<Bytes, Places>;
  const auto read = Number::FromText(text);
  if (!read) return;
  FUZZ_CHECK(read.value.Check() == korv::DecimalResult::kOk);
  const auto shown = read.value.ToText();
  FUZZ_CHECK(shown.ok());
  const auto again = Number::FromText(shown.value);
  FUZZ_CHECK(again.ok());
  FUZZ_CHECK(again.value == read.value);
  // The launcher writes one form for each number: the same bytes again.
  FUZZ_CHECK(std::string_view(reinterpret_cast<const char*>(again.value.raw().data()), Bytes) ==
             std::string_view(reinterpret_cast<const char*>(read.value.raw().data()), Bytes));
  FUZZ_CHECK(again.value.ToText().value == shown.value);
}

template <std::size_t Bytes, std::size_t Places>
void FromPacked(std::string_view bytes) {
  using Number = korv::PackedDecimal<Bytes, Places>;
  if (bytes.size() < Bytes) return;
  const auto* raw = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const Number number = Number::FromRaw(std::span<const std::uint8_t, Bytes>(raw, Bytes));
  const auto scaled = number.Scaled();
  const auto shown = number.ToText();
  FUZZ_CHECK(scaled.ok() == shown.ok());
  if (!scaled) return;
  const auto repacked = Number::FromScaled(scaled.value);
  FUZZ_CHECK(repacked.ok());
  FUZZ_CHECK(repacked.value == number);
  const auto reread = Number::FromText(shown.value);
  FUZZ_CHECK(reread.ok());
  FUZZ_CHECK(reread.value.Scaled().value == scaled.value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    FromText<1, 0>(rest);
    FromText<3, 3>(rest);
    FromText<5, 2>(rest);
    FromText<9, 4>(rest);
    FromText<9, 0>(rest);
  } else {
    FromPacked<1, 0>(rest);
    FromPacked<3, 3>(rest);
    FromPacked<5, 2>(rest);
    FromPacked<9, 4>(rest);
    FromPacked<9, 0>(rest);
  }
  return 0;
}
