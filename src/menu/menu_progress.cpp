/*
 * Keeps the one status window in a function-local slot that preparing fills, releasing empties and
 * showing reads, beside two global texts.
 */
#include "menu/menu_progress.h"

#include "platform/runtime/window.h"
#include "platform/runtime/window_definition.h"

#include <memory>

namespace menu {
namespace {

constexpr korv::ControlNumber kProgressString = 1;

std::unique_ptr<korv::Window>& ProgressWindowSlot() {
  static std::unique_ptr<korv::Window> window;
  return window;
}

}  // namespace

korv::FixedText<50> ProgressText;
korv::FixedText<100> OsVersionText;

std::string PrepareMenuProgressWindow() {
  ProgressText.clear();
  korv::DefinitionResult result = korv::LoadWindowDefinition("gn11");
  // Destroys a window left from an earlier call, so pointers already taken from MenuProgressWindow
  // end here.
  ProgressWindowSlot() = std::move(result.window);
  OsVersionText.clear();
  return result.error;
}

void ReleaseMenuProgressWindow() { ProgressWindowSlot().reset(); }

korv::Window* MenuProgressWindow() { return ProgressWindowSlot().get(); }

void ShowProgressText() {
  // With no window prepared, the text just stays in ProgressText.
  if (korv::Window* window = MenuProgressWindow())
    window->SetControlText(kProgressString, ProgressText.str());
}

}  // namespace menu
