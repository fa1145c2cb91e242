#include "platform/runtime/close_down.h"

#include "platform/view/view.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace korv {
namespace {

struct CloseDown {
  std::mutex mutex;
  std::function<void()> handler;
  std::atomic<bool> requested{false};
};

CloseDown& State() {
  static CloseDown* state = new CloseDown;  // used by a detached thread until the process ends
  return *state;
}

}  // namespace

void SetCloseDownHandler(std::function<void()> handler) {
  std::lock_guard lock(State().mutex);
  State().handler = std::move(handler);
}

void RequestCloseDown() {
  if (State().requested.exchange(true)) return;
  // A message box on screen would keep its thread from ever seeing the close.
  CurrentView().CloseDownRequested();
  std::function<void()> handler;
  {
    std::lock_guard lock(State().mutex);
    handler = State().handler;
  }
  if (handler) handler();
}

bool ClosingDown() { return State().requested.load(); }

void ForgetCloseDownForTesting() { State().requested = false; }

void WatchTerminationSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread([signals] {
    for (;;) {
      int received = 0;
      if (sigwait(&signals, &received) != 0) continue;
      if (ClosingDown()) {
        // Asked again while closing: end now, as the signal would have.
        pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
        signal(received, SIG_DFL);
        raise(received);
        return;
      }
      RequestCloseDown();
    }
  }).detach();
}

}  // namespace korv
