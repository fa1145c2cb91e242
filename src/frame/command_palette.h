// The command palette: a small window over the frame with a text field and
// a ranked list of every menu function the user can choose now. Typing
// narrows the list (the function index's search, ranked by match and by the
// user's own use); Enter, a click on a row or Open runs the selected function
// exactly as choosing it from the menus does; Ctrl+Enter or "Add to My
// Toolbar" puts it on the user toolbar; Escape closes it with nothing run.
//
// The palette is a window of its own on a runtime thread of its own, like a
// module's window. A choice is handed to the frame as the menu item's own
// accepted event, posted to the frame's thread: the frame runs it through
// its menu handling (ITEMQ, then RunModuleProc on the frame's thread), so a
// function chosen here takes exactly the path of a click on its menu item.
// The choice is counted in the user's function usage before the palette closes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "menu/function_index.h"
#include "platform/classes/window_manager.h"
#include "platform/core/fixed_text.h"
#include "platform/runtime/event.h"

namespace korv {
class Window;
}

namespace frame {

inline constexpr const char* kPaletteDefinition = "palette";
inline constexpr korv::ControlNumber kPaletteQuery = 1;
inline constexpr korv::ControlNumber kPaletteList = 2;
inline constexpr korv::ControlNumber kPaletteStatus = 3;
inline constexpr korv::ControlNumber kPaletteOpen = 4;
inline constexpr korv::ControlNumber kPaletteAddToToolbar = 5;
// Rows the list shows at most; the status line says how many match in all.
inline constexpr std::size_t kPaletteRows = 50;

// What a palette works with; all of it is read-only while it runs.
struct PaletteContext {
  std::shared_ptr<const menu::FunctionIndex> index;
  korv::WindowId frame = 0;            // the frame's window, whose menu items the index names
  korv::ThreadNumber frameThread = 0;  // and its thread
  korv::FixedText<15> userId;
  // Seconds since 1970 for the usage counts; the system clock when empty.
  std::function<std::int64_t()> now;
};

class CommandPaletteWindow final : public korv::WindowManager {
 public:
  CommandPaletteWindow(korv::Window& window, PaletteContext context);

  std::int32_t Init() override;
  void Open() override;
  std::int32_t TakeFieldEvent() override;

 private:
  void Search();
  void Choose();
  void AddToToolbar();
  std::optional<menu::FunctionEntry> Selected() const;
  std::int64_t Now() const;

  korv::Window& window_;
  PaletteContext context_;
  menu::UsageWeights usage_;
  std::vector<std::size_t> shown_;  // index positions of the list's rows
};

// Thread procedure body: runs one palette until it closes.
void CommandPalette(const PaletteContext& context);
// Starts a palette on a thread of its own; its thread number, 0 when none could start.
korv::ThreadNumber StartCommandPalette(PaletteContext context);

}  // namespace frame
