#include "toolbar/toolbar_window.h"

#include <cstdio>
#include <limits>
#include <optional>
#include <utility>

#include "modules/qddf/gv.h"
#include "modules/qdsub1/toolbar_registry.h"
#include "platform/classes/error_class.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/window_definition.h"
#include "toolbar/frame_size.h"
#include "toolbar/toolbar_log.h"
#include "toolbar/window_error_manager.h"

namespace toolbar {
namespace {

// The definitions' own size and panel, for a toolbar made without its definition.
constexpr std::int32_t kFallbackWidth = 74;
constexpr std::int32_t kFallbackHeight = 23;
constexpr korv::Rect kFallbackPanel{1, 1, 4, 20};

constexpr std::int64_t kStyleOn = 1;

}  // namespace

std::int32_t ToolbarWindow::Init() {
  korv::ErrorClass* errors = WindowErrorManager();
  if (errors) errors->SetProcedureName(kind_.procedureName);
  REQUEST = GLOBALREQUEST.load();
  if (const std::int32_t level = WindowManager::Init(); level != korv::LEVEL_BENIGN) return level;
  FIRSTFIELD = kPanelControl;
  ERRORS = errors;
  GLOBALREQUEST = 0;
  GLOBALRESPONSE = 0;
  AddItem(toolbar_);
  if (const std::int32_t level = StartLevel(); level != korv::LEVEL_BENIGN) {
    // The toolbar ends without Kill; the error manager must not go on naming it.
    if (errors) errors->SetProcedureName();
    return level;
  }
  WindowManager::Open(window_, nullptr);
  SetAlerts();
  return korv::LEVEL_BENIGN;
}

void ToolbarWindow::Open() {
  state_.ButtonX = kFirstButtonX;
  state_.ButtonY = kButtonY;
  state_.ButtonStep = kind_.buttonStep;
  state_.ToolbarWidth = static_cast<std::int16_t>(window_.Width());
  state_.FirstButtonFeq = window_.HighestControl() + 1;
  state_.LastButtonFeq = state_.FirstButtonFeq;
  state_.NextButtonFeq = state_.FirstButtonFeq;
  CreateToolbarButtons();
  qdsub1::SF_GETTOOLBARREG(qdsub1::kToolbarRegLoad, kind_.toolbarNumber, state_.TOOLBARGROUP);
  RestoreDockAndPosition(window_, state_.TOOLBARGROUP, FrameWidth.load(), FrameHeight.load());
  window_.SetProperty(PROP_TOOLBAR_STYLE, kStyleOn);
  WindowManager::Open();
}

void ToolbarWindow::CreateToolbarButtons() {
  menu::QueueRef<menu::ToolbarRow>& queue = menu::MenuManager.*kind_.queue;
  const std::size_t rows = queue.Records();
  for (state_.RowNo = 1; static_cast<std::size_t>(state_.RowNo) <= rows; ++state_.RowNo) {
    // ButtonX is 16 bits wide: a button it could not place is not made,
    // rather than wrapping round to the left of the panel.
    if (state_.ButtonX > std::numeric_limits<std::int16_t>::max() - state_.ButtonStep) break;
    const korv::ControlNumber number = state_.NextButtonFeq;
    const std::size_t position = static_cast<std::size_t>(state_.RowNo);
    const std::optional<menu::ToolbarRow> row =
        queue.Write([&](menu::ToolbarQueue& rowsNow) -> std::optional<menu::ToolbarRow> {
          if (position > rowsNow.Records()) return std::nullopt;
          menu::ToolbarRow& entry = rowsNow.Get(position);
          entry.BTNFEQ = number;
          return entry;
        });
    if (!row) break;
    window_.CreateControl(korv::ControlType::Button, number);
    window_.SetControlRect(number, korv::Rect{state_.ButtonX, state_.ButtonY,
                                              state_.ButtonStep + kind_.buttonOverlap, state_.ButtonStep});
    window_.ShowControl(number);
    window_.SetButtonIcon(number, row->ICONNAME.str());
    window_.SetButtonFlat(number, true);
    window_.SetTooltip(number, row->MENUNAME.str());
    state_.LastButtonFeq = number;
    state_.ButtonX = static_cast<std::int16_t>(state_.ButtonX + state_.ButtonStep);
    window_.SetSize(state_.ButtonX, std::nullopt);
    state_.ToolbarWidth = state_.ButtonX;
    state_.NextButtonFeq = number + 1;
    korv::Yield();
  }
}

void ToolbarWindow::RebuildButtons() {
  menu::QueueRef<menu::ToolbarRow>& queue = menu::MenuManager.*kind_.queue;
  // Rows in the queue are the buttons now shown.
  if (queue.Records() > 0) window_.DestroyControls(state_.FirstButtonFeq, state_.LastButtonFeq);
  (menu::MenuManager.*kind_.load)(GV::CSYSTEM.SysUserId.get(), kind_.typeCode);
  state_.ButtonX = kFirstButtonX;
  state_.LastButtonFeq = state_.FirstButtonFeq;
  state_.NextButtonFeq = state_.FirstButtonFeq;
  CreateToolbarButtons();
}

std::int32_t ToolbarWindow::TakeWindowEvent() {
  if (EventCode() == korv::EVENT_MOVED) window_.SetSize(state_.ToolbarWidth, std::nullopt);
  const std::int32_t level = WindowManager::TakeWindowEvent();
  if (EventCode() == kind_.refreshEvent) RebuildButtons();
  return level;
}

std::int32_t ToolbarWindow::TakeFieldEvent() {
  const korv::ControlNumber control = Field();
  if (EventCode() == korv::EVENT_ACCEPTED && control >= state_.FirstButtonFeq &&
      control <= state_.LastButtonFeq && window_.TypeOf(control) == korv::ControlType::Button) {
    const std::optional<menu::ToolbarRow> row =
        (menu::MenuManager.*kind_.queue)
            .Read([control](const menu::ToolbarQueue& rows) -> std::optional<menu::ToolbarRow> {
              const std::size_t at =
                  rows.Find([](const menu::ToolbarRow& entry) { return entry.BTNFEQ; }, control);
              if (at == korv::kNoPosition) return std::nullopt;
              return rows.Get(at);
            });
    if (row) ButtonAccepted(*row);
  }
  return WindowManager::TakeFieldEvent();
}

std::int32_t ToolbarWindow::Kill() {
  const std::int32_t level = WindowManager::Kill();
  // A window that never got as far as its open step never restored the saved
  // place either; saving its default place would lose the user's.
  if (Opened()) {
    state_.TOOLBARGROUP.XPOS = window_.X();
    state_.TOOLBARGROUP.DOCKED = static_cast<std::int16_t>(window_.Dock());
    state_.TOOLBARGROUP.YPOS = window_.Y();
    qdsub1::SF_GETTOOLBARREG(qdsub1::kToolbarRegSave, kind_.toolbarNumber, state_.TOOLBARGROUP);
  }
  // Only this toolbar's own number is taken back: a toolbar started again
  // meanwhile keeps its number, so the modules can still reach it.
  korv::ThreadNumber own = korv::CurrentThreadNumber();
  kind_.threadNumber->compare_exchange_strong(own, 0);
  if (level == korv::LEVEL_BENIGN) {
    if (korv::ErrorClass* errors = WindowErrorManager()) errors->SetProcedureName();
  }
  return level;
}

void RestoreDockAndPosition(korv::Window& window, const qdsub1::TOOLBARGROUP& group, std::int32_t frameWidth,
                            std::int32_t frameHeight) {
  const std::int16_t docked = group.DOCKED;
  window.SetDock(korv::IsDockState(docked) ? static_cast<korv::DockState>(docked) : kDefaultDock);
  // Copied out of the packed record, whose fields are not aligned, and
  // compared in 64 bits: a damaged store may hold a position near the limit.
  const std::int32_t x = group.XPOS;
  const std::int32_t y = group.YPOS;
  if (x > 0 && std::int64_t{x} + kInsideFrameMargin < frameWidth) window.SetPosition(x, std::nullopt);
  if (y >= 0 && std::int64_t{y} + kInsideFrameMargin < frameHeight) window.SetPosition(std::nullopt, y);
}

std::unique_ptr<korv::Window> OpenToolbarWindow(const std::string& name) {
  korv::DefinitionResult definition = korv::LoadWindowDefinition(name);
  if (definition.window) return std::move(definition.window);
  qCWarning(lcToolbar, "Korvalin: %s; the toolbar is made without its definition", definition.error.c_str());
  auto window = std::make_unique<korv::Window>(korv::WindowKind::Tool);
  window->SetSize(kFallbackWidth, kFallbackHeight);
  window->CreateControl(korv::ControlType::Panel, kPanelControl);
  window->SetControlRect(kPanelControl, kFallbackPanel);
  window->ShowControl(kPanelControl);
  return window;
}

}  // namespace toolbar
