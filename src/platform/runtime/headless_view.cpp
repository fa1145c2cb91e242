#include "platform/runtime/headless_view.h"

#include <cstdio>

namespace korv {

std::int32_t HeadlessView::MessageBox(const MessageBoxRequest& request) {
  // The box's text is the program's output here, read by whoever started it:
  // written plainly, never through a logging category that could switch it off.
  std::lock_guard lock(outputMutex_);
  if (request.caption.empty()) {
    std::fprintf(stderr, "%s\n", request.text.c_str());
  } else {
    std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
  }
  std::fflush(stderr);
  return request.defaultButton;
}

}  // namespace korv
