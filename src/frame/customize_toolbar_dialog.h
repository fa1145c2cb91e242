// "Customize Toolbar": the dialog in which the user arranges the user
// toolbar. On the left the functions that may go on a toolbar, in the order
// of the menu tree, or, once the user types in the field above them, the
// command palette's ranked matches; on the right the functions of the
// user's toolbar in their order. Add (or a double click on the left) puts
// the selected function at the end, Remove takes one off, Move Up and Move
// Down change its place, Reset to Default gives the default toolbar back.
// Each change is saved at once as the user's toolbar record and the user
// toolbar shows it at once (toolbar/user_toolbar_editor.h).
//
// A window of its own on a runtime thread of its own, like the palette.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "menu/function_index.h"
#include "platform/classes/window_manager.h"
#include "platform/core/fixed_text.h"
#include "platform/runtime/event.h"

namespace korv {
class Window;
}

namespace frame {

inline constexpr const char* kCustomizeDefinition = "customize_toolbar";
inline constexpr korv::ControlNumber kCustomizeQuery = 2;
inline constexpr korv::ControlNumber kCustomizeFunctions = 3;
inline constexpr korv::ControlNumber kCustomizeAdd = 4;
inline constexpr korv::ControlNumber kCustomizeToolbar = 6;
inline constexpr korv::ControlNumber kCustomizeRemove = 7;
inline constexpr korv::ControlNumber kCustomizeUp = 8;
inline constexpr korv::ControlNumber kCustomizeDown = 9;
inline constexpr korv::ControlNumber kCustomizeReset = 10;
inline constexpr korv::ControlNumber kCustomizeStatus = 11;
inline constexpr korv::ControlNumber kCustomizeClose = 12;

struct CustomizeContext {
  std::shared_ptr<const menu::FunctionIndex> index;
  korv::FixedText<15> userId;
};

class CustomizeToolbarWindow final : public korv::WindowManager {
 public:
  CustomizeToolbarWindow(korv::Window& window, CustomizeContext context);

  std::int32_t Init() override;
  void Open() override;
  std::int32_t TakeFieldEvent() override;

 private:
  struct Function {
    std::string programId;
    std::string name;
    std::string path;
    std::string icon;
  };
  void ShowFunctions();
  void ShowToolbar(std::int32_t select);
  void Add();
  void Remove();
  void Move(int by);
  void Reset();
  void Saved(bool saved, const std::string& what, std::int32_t select);
  Function Describe(const std::string& programId) const;

  korv::Window& window_;
  CustomizeContext context_;
  std::vector<Function> functions_;   // the left list's rows
  std::vector<std::string> toolbar_;  // the right list's program ids
};

void CustomizeToolbar(const CustomizeContext& context);
korv::ThreadNumber StartCustomizeToolbar(CustomizeContext context);

}  // namespace frame
