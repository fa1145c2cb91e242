// The toolbar item a window registers with its manager. The launcher's windows
// have no record browses for it to drive, so it only takes part in the
// manager's life (Init, events, Kill) and passes every event on.
#pragma once

#include "platform/classes/window_manager.h"

namespace korv {

class ToolbarClass final : public WindowItem {
 public:
  void Init(WindowManager& manager) override { manager_ = &manager; }
  std::int32_t TakeEvent(WindowManager& manager, const Event& event) override { return LEVEL_BENIGN; }
  void Kill() override { manager_ = nullptr; }
  WindowManager* Manager() const { return manager_; }

 private:
  WindowManager* manager_ = nullptr;
};

}  // namespace korv
