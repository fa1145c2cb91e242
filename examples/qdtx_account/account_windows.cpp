#include "account_windows.h"

#include "platform/runtime/event.h"
#include "platform/runtime/thread.h"

#include <mutex>
#include <set>
#include <stdexcept>

namespace qdtx_account {
namespace {

constexpr std::size_t kWindowStack = 256 * 1024;

// The threads of the windows still open. A thread is put on the list under
// the lock it needs to take itself off, so it is never taken off first.
struct OpenWindows {
  std::mutex mutex;
  std::set<korv::ThreadNumber> threads;
};

OpenWindows& Windows() {
  // Never destroyed: a window thread may end while the process exits.
  static OpenWindows* windows = new OpenWindows;
  return *windows;
}

}  // namespace

void StartWindowThread(std::function<void()> window) {
  OpenWindows& windows = Windows();
  std::lock_guard lock(windows.mutex);
  const korv::ThreadNumber thread = korv::StartThread(
      [window = std::move(window)] {
        struct TakeOff {
          ~TakeOff() {
            std::lock_guard lock(Windows().mutex);
            Windows().threads.erase(korv::CurrentThreadNumber());
          }
        } takeOff;
        window();
      },
      kWindowStack);
  if (thread == 0) throw std::runtime_error("no thread could be started for its window");
  windows.threads.insert(thread);
}

bool CloseAllWindows(std::chrono::milliseconds deadline) {
  std::set<korv::ThreadNumber> threads;
  {
    std::lock_guard lock(Windows().mutex);
    threads = Windows().threads;
  }
  for (korv::ThreadNumber thread : threads) korv::Post(korv::EVENT_CLOSEWINDOW, thread);
  bool allEnded = true;
  for (korv::ThreadNumber thread : threads) allEnded = korv::WaitForThreadEnd(thread, deadline) && allEnded;
  return allEnded;
}

}  // namespace qdtx_account
