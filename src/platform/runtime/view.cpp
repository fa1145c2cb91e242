#include "platform/runtime/view.h"

#include "platform/runtime/headless_view.h"
#include "platform/runtime/runtime.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace korv {
namespace {

std::mutex& ViewMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<View>& ViewSlot() {
  static std::shared_ptr<View> view = std::make_shared<HeadlessView>();
  return view;
}

// What the installed view is (runtime.h); written only by InstallView.
std::atomic<bool> gViewIsInteractive{false};
std::atomic<bool> gViewDrawsOnAThreadOfItsOwn{false};

}  // namespace

std::int32_t CancelAnswer(const MessageBoxRequest& request) {
  if (request.buttons & BUTTON_CANCEL) return BUTTON_CANCEL;
  if (request.buttons & BUTTON_NO) return BUTTON_NO;
  return request.defaultButton;
}

View& CurrentView() {
  std::lock_guard lock(ViewMutex());
  return *ViewSlot();
}

void InstallView(std::shared_ptr<View> view) {
  std::lock_guard lock(ViewMutex());
  // Views are installed once at start-up and live to the end of the process;
  // keep the old one alive in case a thread is still inside it.
  static std::vector<std::shared_ptr<View>> retired;
  retired.push_back(ViewSlot());
  ViewSlot() = view ? std::move(view) : std::make_shared<HeadlessView>();
  gViewIsInteractive.store(ViewSlot()->Interactive());
  gViewDrawsOnAThreadOfItsOwn.store(ViewSlot()->DrawsOnAThreadOfItsOwn());
}

bool ViewIsInteractive() { return gViewIsInteractive.load(); }

bool ViewDrawsOnAThreadOfItsOwn() { return gViewDrawsOnAThreadOfItsOwn.load(); }

}  // namespace korv
