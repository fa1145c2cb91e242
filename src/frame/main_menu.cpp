#include "frame/main_menu.h"

#include <cstdio>
#include <memory>

#include "frame/frame_log.h"
#include "frame/frame_state.h"
#include "frame/main_menu_window.h"
#include "modules/qddf/gv.h"
#include "platform/classes/toolbar_class.h"
#include "platform/runtime/window.h"
#include "platform/runtime/window_definition.h"

namespace frame {
namespace {

constexpr const char* kFrameDefinition = "frame";

// The frame as its definition describes it. A program whose resources are
// damaged still gets a working frame, so the user can reach the menus and
// close it again; the reason goes to standard error.
std::unique_ptr<korv::Window> OpenFrameWindow() {
  korv::DefinitionResult definition = korv::LoadWindowDefinition(kFrameDefinition);
  if (definition.window) return std::move(definition.window);
  qCWarning(lcFrame, "Korvalin: %s; the main window is made without its definition",
            definition.error.c_str());
  auto window = std::make_unique<korv::Window>(korv::WindowKind::Frame);
  window->SetCaption("Korvalin Pro ");
  window->SetSize(309, 191);
  window->SetStatusZones({-1, 90, 52});
  return window;
}

}  // namespace

void MainMenu(qdsub1::COMMANDLINEGROUP& group) {
  FrameState state;
  std::unique_ptr<korv::Window> window = OpenFrameWindow();
  korv::ToolbarClass toolbar;
  MainMenuWindow manager(*window, state, group, toolbar);
  GLOBALRESPONSE = manager.Run();
}

}  // namespace frame
