// TextOverlay: a long text field seen as an array of shorter entries that
// share its characters, as PROGIDARRAY (60 entries of 15) shares the first
// 900 characters of PROGIDSTR and PROGSEQARRAY (60 of 3) the first 180 of
// PROGSEQSTR.
//
// Entry n (counted from 1) is characters Width*(n-1)+1 to Width*n of the
// field. Reading an entry copies those characters out; writing one replaces
// exactly those characters, cut or padded to Width, and nothing else. The
// characters after the last entry belong to no entry.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/core/fixed_text.h"

namespace menu {

template <std::size_t FieldWidth, std::size_t Count, std::size_t Width>
class TextOverlay {
  static_assert(Count * Width <= FieldWidth, "the entries must lie inside the field");

 public:
  using Field = korv::FixedText<FieldWidth>;
  using Entry = korv::FixedText<Width>;

  // One entry, standing for its characters of the field.
  class Slot {
   public:
    operator Entry() const { return Entry(Chars()); }
    Entry get() const { return *this; }
    Slot& operator=(const Entry& value) {
      const std::string_view bytes = value.view();
      // The field is rebuilt around the entry so it stays a whole FixedText.
      char all[FieldWidth];
      const std::string_view old = field_.view();
      for (std::size_t i = 0; i < FieldWidth; ++i) all[i] = old[i];
      for (std::size_t i = 0; i < Width; ++i) all[first_ + i] = bytes[i];
      field_ = std::string_view(all, FieldWidth);
      return *this;
    }
    Slot& operator=(std::string_view text) { return *this = Entry(text); }
    Slot& operator=(const char* text) { return *this = Entry(text); }
    bool operator==(std::string_view text) const { return get() == text; }

   private:
    friend class TextOverlay;
    Slot(Field& field, std::size_t first) : field_(field), first_(first) {}
    std::string_view Chars() const { return field_.view().substr(first_, Width); }
    Field& field_;
    std::size_t first_;
  };

  explicit TextOverlay(Field& field) : field_(field) {}
  TextOverlay(const TextOverlay&) = delete;
  TextOverlay& operator=(const TextOverlay&) = delete;

  static constexpr std::size_t size() { return Count; }

  Slot operator[](std::size_t n) { return Slot(field_, FirstOf(n)); }
  Entry operator[](std::size_t n) const { return Entry(field_.view().substr(FirstOf(n), Width)); }

 private:
  static std::size_t FirstOf(std::size_t n) {
    if (n < 1 || n > Count) {
      // A hard check: written plainly, as platform/core/queue.h's are.
      std::fprintf(stderr, "menu::TextOverlay: entry %zu is outside 1..%zu\n", n, Count);
      std::abort();
    }
    return Width * (n - 1);
  }

  Field& field_;
};

}  // namespace menu
