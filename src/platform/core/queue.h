// Queue<Row>: the launcher's in-memory table of rows, addressed by position.
//
// Design:
// - Positions count from 1, as everywhere in the launcher; 0 means "no row"
//   and is what the searches return when nothing matches.
// - Get, Put and Delete with a position outside 1..Records() are program
//   errors, not data errors: they stop the program (in every build type)
//   with a message, instead of touching a row that is not there.
// - Rows are ordered by one of their fields through a "key": a projection
//   that is either a member pointer (&Row::code) or a callable taking a
//   const Row& ([](const Row& r) { return r.code.upper(); }). Keys are
//   compared with the field's own == and <, so a FixedText key ignores
//   trailing blanks. A member pointer yields a reference to the field; for a
//   packed record whose numeric field is not naturally aligned, project
//   with a lambda that returns the field by value instead.
// - Every ordering operation is stable: rows with equal keys keep the order
//   in which they were added.
// - A queue is a plain value type and is not thread-safe by itself. Which
//   thread may use it, and how access is shared, is up to its owner.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

namespace korv {

// A key of a queue's rows: a member pointer or a callable taking a const Row&.
template <typename Key, typename Row>
concept RowKey = std::invocable<Key&, const Row&>;

// Returned by the searches when no row matches.
inline constexpr std::size_t kNoPosition = 0;

template <typename Row>
class Queue {
 public:
  using iterator = typename std::vector<Row>::iterator;
  using const_iterator = typename std::vector<Row>::const_iterator;

  std::size_t Records() const noexcept { return rows_.size(); }

  Row& Get(std::size_t pos) { return rows_[IndexOf(pos)]; }
  const Row& Get(std::size_t pos) const { return rows_[IndexOf(pos)]; }

  // Appends row and returns its position.
  std::size_t Add(Row row) {
    rows_.push_back(std::move(row));
    return rows_.size();
  }

  // Inserts row after the last row whose key is not greater than row's, and
  // returns its position. The queue must already be in ascending order of
  // key (as kept by this call or Sort(key)); otherwise the row still goes
  // in, but at a position that means nothing.
  template <RowKey<Row> Key>
  std::size_t Add(Row row, Key key) {
    const auto insertAt = [&] {
      const auto& newKey = std::invoke(key, std::as_const(row));
      return std::upper_bound(
          rows_.begin(), rows_.end(), newKey,
          [&](const auto& wanted, const Row& existing) { return wanted < std::invoke(key, existing); });
    }();
    const auto inserted = rows_.insert(insertAt, std::move(row));
    return PositionOf(inserted);
  }

  // Replaces the row at pos.
  void Put(std::size_t pos, Row row) { rows_[IndexOf(pos)] = std::move(row); }

  // Removes the row at pos; the rows after it move up one position.
  void Delete(std::size_t pos) { rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(IndexOf(pos))); }

  // Removes all rows.
  void Free() noexcept { rows_.clear(); }

  // Makes room for `count` rows, so that adding up to that many moves none.
  void Reserve(std::size_t count) { rows_.reserve(count); }

  // Asks the processor to fetch the row at pos into its caches ahead of
  // use, for loops that visit the rows of a large queue out of order. Only
  // a hint: a position outside the rows is ignored.
  void Prefetch(std::size_t pos) const noexcept {
    if (pos == kNoPosition || pos > rows_.size()) {
      return;
    }
    constexpr std::size_t kCacheLine = 64;
    const char* bytes = reinterpret_cast<const char*>(&rows_[pos - 1]);
    for (std::size_t offset = 0; offset < sizeof(Row); offset += kCacheLine) {
      __builtin_prefetch(bytes + offset);
    }
    __builtin_prefetch(bytes + sizeof(Row) - 1);
  }

  // The first position >= fromPos whose key equals value, or kNoPosition.
  // A fromPos past the last row finds nothing; 0 counts as 1.
  template <RowKey<Row> Key, typename Value>
  std::size_t Find(Key key, const Value& value, std::size_t fromPos = 1) const {
    const std::size_t first = fromPos == kNoPosition ? 0 : fromPos - 1;
    for (std::size_t index = first; index < rows_.size(); ++index) {
      if (std::invoke(key, rows_[index]) == value) {
        return index + 1;
      }
    }
    return kNoPosition;
  }

  // The first position whose key equals value, or kNoPosition, found by
  // binary search. The queue must be in ascending order of key; on an
  // unsorted queue the answer is meaningless.
  template <RowKey<Row> Key, typename Value>
  std::size_t FindSorted(Key key, const Value& value) const {
    const auto found = std::lower_bound(
        rows_.begin(), rows_.end(), value,
        [&](const Row& existing, const Value& wanted) { return std::invoke(key, existing) < wanted; });
    if (found == rows_.end() || !(std::invoke(key, *found) == value)) {
      return kNoPosition;
    }
    return PositionOf(found);
  }

  // Stable ascending sort by the first key, then by each further key among
  // rows whose earlier keys are equal.
  template <RowKey<Row> Key, RowKey<Row>... MoreKeys>
  void Sort(Key key, MoreKeys... moreKeys) {
    const auto less = [&](const Row& left, const Row& right) {
      return KeysLess(left, right, key, moreKeys...);
    };
    if constexpr (sizeof(Row) >= kLargeRow) {
      // Rows of a kilobyte and more are not moved about while sorting: their
      // positions are sorted, and each row then moves once to its place.
      std::vector<std::size_t> order(rows_.size());
      for (std::size_t index = 0; index < order.size(); ++index) {
        order[index] = index;
      }
      std::stable_sort(order.begin(), order.end(),
                       [&](std::size_t left, std::size_t right) { return less(rows_[left], rows_[right]); });
      MoveIntoOrder(order);
    } else {
      std::stable_sort(rows_.begin(), rows_.end(), less);
    }
  }

  iterator begin() noexcept { return rows_.begin(); }
  iterator end() noexcept { return rows_.end(); }
  const_iterator begin() const noexcept { return rows_.begin(); }
  const_iterator end() const noexcept { return rows_.end(); }

 private:
  std::size_t IndexOf(std::size_t pos) const {
    if (pos == kNoPosition || pos > rows_.size()) {
      // A hard check: its last word is written plainly, so that no logging
      // rule or handler can hide why the program stopped.
      std::fprintf(stderr, "korv::Queue: position %zu is outside the rows 1..%zu\n", pos, rows_.size());
      std::abort();
    }
    return pos - 1;
  }

  static constexpr std::size_t kLargeRow = 1024;

  // Puts the row at order[k] at k, for every k, following each cycle of the
  // permutation with one row held aside.
  void MoveIntoOrder(std::vector<std::size_t>& order) {
    for (std::size_t start = 0; start < order.size(); ++start) {
      if (order[start] == start) {
        continue;
      }
      Row held = std::move(rows_[start]);
      std::size_t at = start;
      for (;;) {
        const std::size_t from = order[at];
        order[at] = at;
        if (from == start) {
          rows_[at] = std::move(held);
          break;
        }
        rows_[at] = std::move(rows_[from]);
        at = from;
      }
    }
  }

  std::size_t PositionOf(const_iterator it) const noexcept {
    return static_cast<std::size_t>(it - rows_.begin()) + 1;
  }

  template <typename Key, typename... MoreKeys>
  static bool KeysLess(const Row& left, const Row& right, Key& key, MoreKeys&... moreKeys) {
    const auto& leftKey = std::invoke(key, left);
    const auto& rightKey = std::invoke(key, right);
    if (leftKey < rightKey) {
      return true;
    }
    if constexpr (sizeof...(MoreKeys) == 0) {
      return false;
    } else {
      return !(rightKey < leftKey) && KeysLess(left, right, moreKeys...);
    }
  }

  std::vector<Row> rows_;
};

}  // namespace korv
