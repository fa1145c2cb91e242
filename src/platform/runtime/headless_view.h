// The view that draws nothing: the models are complete on their own. Nobody
// answers here, so a message box writes its text to standard error and takes
// its default button at once.
#pragma once

#include "platform/runtime/view.h"

#include <mutex>

namespace korv {

class HeadlessView final : public View {
 public:
  bool Interactive() const override { return false; }
  void Update(const WindowChanges& changes) override {}
  std::int32_t MessageBox(const MessageBoxRequest& request) override;
  void SetBusyCursor(bool busy) override {}

 private:
  std::mutex outputMutex_;
};

}  // namespace korv
