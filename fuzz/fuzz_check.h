// A failed property in a fuzz program: says what went wrong and aborts, so
// libFuzzer keeps the input as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                               \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (false)

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// Takes values off the front of a fuzz input; an input that runs out gives
// zeros and empty texts.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t Byte() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }
  std::int64_t Int64() {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = value << 8 | Byte();
    return static_cast<std::int64_t>(value);
  }
  double Double() {
    const std::int64_t bits = Int64();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  // A length byte, then that many bytes.
  std::string Text() {
    std::size_t wanted = Byte();
    if (wanted > size_) wanted = size_;
    std::string text(reinterpret_cast<const char*>(data_), wanted);
    data_ += wanted;
    size_ -= wanted;
    return text;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};
