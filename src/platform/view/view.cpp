#include "platform/view/view.h"

#include "platform/view/headless/headless_view.h"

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
}

}  // namespace korv
