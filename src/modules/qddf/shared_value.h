// Values of the data module that several runtime threads read while one of
// them writes: the frame thread moves the business date on every tick while a
// toolbar thread reads the user id, a module thread reads the company name.
//
// SharedText<N> is a FixedText<N> behind a small lock. Every read hands back a
// copy, so a reader never sees half of a value that is being replaced; there
// is no way to take a reference to the bytes inside. One lock per field: a
// caller that needs two fields consistent with each other (user and company at
// log-in) writes them before the other threads start, which is the case for
// everything the log-in sets.
//
// AtomicDate is a date kept as a day number in one atomic word, so the frame's
// tick can set it while any thread reads it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/core/fixed_text.h"
#include "platform/runtime/clock.h"

namespace qddf {

// Overwrites `size` bytes so that no copy of a secret is left behind in
// memory the compiler could otherwise skip clearing.
void WipeBytes(void* bytes, std::size_t size) noexcept;

template <std::size_t N>
class SharedText {
 public:
  constexpr SharedText() noexcept = default;
  SharedText(const SharedText&) = delete;
  SharedText& operator=(const SharedText&) = delete;
  // The old value may have been a password: it does not stay in memory.
  ~SharedText() { WipeBytes(&value_, N); }

  korv::FixedText<N> get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  // The text without trailing blanks.
  std::string str() const {
    std::lock_guard lock(mutex_);
    return value_.str();
  }
  void set(std::string_view text) {
    std::lock_guard lock(mutex_);
    value_ = text;
  }
  template <std::size_t M>
  void set(const korv::FixedText<M>& text) {
    std::lock_guard lock(mutex_);
    value_ = text;
  }
  void clear() { set(std::string_view()); }

  SharedText& operator=(std::string_view text) {
    set(text);
    return *this;
  }
  SharedText& operator=(const char* text) {
    set(text == nullptr ? std::string_view() : std::string_view(text));
    return *this;
  }
  SharedText& operator=(const std::string& text) {
    set(std::string_view(text));
    return *this;
  }
  template <std::size_t M>
  SharedText& operator=(const korv::FixedText<M>& text) {
    set(text);
    return *this;
  }
  template <std::size_t M>
  SharedText& operator=(const SharedText<M>& other) {
    set(other.get());
    return *this;
  }

  operator korv::FixedText<N>() const { return get(); }

  // Trailing blanks are ignored, as for every fixed text.
  bool operator==(std::string_view text) const { return get() == text; }
  bool blank() const { return get().blank(); }

  static constexpr std::size_t size() noexcept { return N; }

 private:
  mutable std::mutex mutex_;
  korv::FixedText<N> value_;
};

class AtomicDate {
 public:
  constexpr AtomicDate() noexcept = default;
  AtomicDate(const AtomicDate&) = delete;
  AtomicDate& operator=(const AtomicDate&) = delete;

  korv::Date get() const noexcept {
    return korv::Date(std::chrono::days(days_.load(std::memory_order_relaxed)));
  }
  void set(korv::Date date) noexcept {
    days_.store(static_cast<std::int32_t>(date.time_since_epoch().count()), std::memory_order_relaxed);
  }
  AtomicDate& operator=(korv::Date date) noexcept {
    set(date);
    return *this;
  }
  operator korv::Date() const noexcept { return get(); }

 private:
  // Days since 1970-01-01; 0 until a date is set.
  std::atomic<std::int32_t> days_{0};
};

}  // namespace qddf
