// QueueRef<Row, Queue>: one of MenuManager's queue references, together with the
// lock that lets several threads use the queue it names.
//
// Design:
// - A reference names no queue until Create and again after Dispose. Using
//   it then is a program error: it stops the program with a message, as a
//   position outside a queue does.
// - There is one QueueRef per queue of the process-wide MenuManager. The main
//   thread fills the queues while the frame opens; afterwards the frame and
//   the user toolbar read ITEMQ on two threads at once, and each toolbar
//   thread reloads its own queue while the other threads may read it.
// - Read runs its function under a shared lock, so any number of readers go
//   on side by side and none of them sees a queue that a writer is halfway
//   through; Write runs it under the exclusive lock. A function must not
//   call Read or Write of the same reference again (the lock does not nest),
//   and it should not wait for a person or another thread while it holds
//   the lock. Readers that need the rows for longer take a copy.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "platform/core/compact_queue.h"
#include "platform/core/queue.h"

namespace menu {

template <typename Row, typename Queue = korv::Queue<Row>>
class QueueRef {
 public:
  using QueueType = Queue;

  QueueRef() = default;
  QueueRef(const QueueRef&) = delete;
  QueueRef& operator=(const QueueRef&) = delete;

  // A new, empty queue; a queue named before is disposed of.
  void Create() {
    std::unique_lock lock(mutex_);
    queue_ = std::make_unique<QueueType>();
  }
  void Dispose() {
    std::unique_lock lock(mutex_);
    queue_.reset();
  }
  bool Exists() const {
    std::shared_lock lock(mutex_);
    return queue_ != nullptr;
  }

  template <typename Fn>
  decltype(auto) Read(Fn&& fn) const {
    std::shared_lock lock(mutex_);
    return std::forward<Fn>(fn)(static_cast<const QueueType&>(Named()));
  }
  template <typename Fn>
  decltype(auto) Write(Fn&& fn) {
    std::unique_lock lock(mutex_);
    return std::forward<Fn>(fn)(Named());
  }

  // Shorthands for the common single steps.
  std::size_t Records() const {
    return Read([](const QueueType& queue) { return queue.Records(); });
  }
  void Free() {
    Write([](QueueType& queue) { queue.Free(); });
  }
  // A copy of every row, in queue order.
  QueueType Copy() const {
    return Read([](const QueueType& queue) { return queue; });
  }
  // Hands back all rows and leaves the queue empty, as Free does; a loader
  // that empties a queue to fill it anew reuses the rows' storage this way.
  QueueType Take() {
    return Write([](QueueType& queue) { return std::exchange(queue, QueueType{}); });
  }
  // Replaces all rows at once, so readers see either the old rows or the new.
  void Replace(QueueType rows) {
    Write([&](QueueType& queue) { queue = std::move(rows); });
  }

 private:
  QueueType& Named() const {
    if (!queue_) {
      // A hard check: written plainly, as platform/core/queue.h's are.
      std::fprintf(stderr,
                   "menu::QueueRef: the queue is used before MenuManager.Construct or after Destruct\n");
      std::abort();
    }
    return *queue_;
  }

  mutable std::shared_mutex mutex_;
  std::unique_ptr<QueueType> queue_;
};

}  // namespace menu
