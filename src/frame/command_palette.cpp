/*
 * Runs the function palette from the typed query to the chosen menu function. Init loads the
 * user's usage weights, Open fills the list, and each change of the query makes Search rebuild the
 * rows together with shown_, which leads from a list row back to its index entry. Choose and
 * AddToToolbar both find their function through Selected and so depend on that mapping. Choose
 * does not call the function itself: it posts an event to the frame's thread and closes the
 * palette.
 */
#include "frame/command_palette.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "frame/frame_log.h"
#include "menu/function_usage.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/translation.h"
#include "platform/runtime/window.h"
#include "platform/runtime/window_definition.h"
#include "toolbar/user_toolbar_editor.h"

namespace frame {
namespace {

// A palette's thread: enough for the window runtime, the search and a database write.
constexpr std::size_t kPaletteStack = 512 * 1024;

// The two numbers differ when the row limit cuts the list: 50 shown of 120 matches gives "50 of
// 120 functions".
std::string CountText(std::size_t shown, std::size_t total) {
  if (total == 0) return korv::Tr("FunctionPalette", "No function matches.");
  if (total == 1) return korv::Tr("FunctionPalette", "1 function");
  if (shown == total) return korv::Fill(korv::Tr("FunctionPalette", "%1 functions"), {std::to_string(total)});
  return korv::Fill(korv::Tr("FunctionPalette", "%1 of %2 functions"),
                    {std::to_string(shown), std::to_string(total)});
}

}  // namespace

CommandPaletteWindow::CommandPaletteWindow(korv::Window& window, PaletteContext context)
    : window_(window), context_(std::move(context)) {}

std::int64_t CommandPaletteWindow::Now() const {
  if (context_.now) return context_.now();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::int32_t CommandPaletteWindow::Init() {
  if (const std::int32_t level = WindowManager::Init(); level != korv::LEVEL_BENIGN) return level;
  // Search and Selected use the index without a check, so a palette without one must stop here.
  if (!context_.index) return korv::LEVEL_FATAL;
  // Read once, so choices counted while this palette is open do not change its ranking.
  usage_ = menu::FunctionUsage::Load(context_.userId.view()).Weights(Now());
  WindowManager::Open(window_, nullptr);
  // Escape closes the palette; nothing is run then.
  SetAlerts();
  return korv::LEVEL_BENIGN;
}

void CommandPaletteWindow::Open() {
  Search();
  WindowManager::Open();
}

void CommandPaletteWindow::Search() {
  const menu::SearchResult result =
      context_.index->Find(window_.EntryValue(kPaletteQuery), usage_, kPaletteRows);
  std::vector<korv::ListRow> rows;
  rows.reserve(result.matches.size());
  // Must be refilled in step with the rows: row n of the list belongs to shown_[n - 1].
  shown_.clear();
  for (const menu::FunctionMatch& match : result.matches) {
    const menu::FunctionEntry entry = context_.index->Entry(match.entry);
    rows.push_back({entry.text, entry.path, entry.accelerator, entry.icon});
    shown_.push_back(match.entry);
  }
  window_.SetListRows(kPaletteList, std::move(rows));
  // Rows count from 1 and 0 stands for no selection. Selecting the first match lets the user
  // accept it straight from the query field.
  window_.SetListSelection(kPaletteList, shown_.empty() ? 0 : 1);
  window_.SetControlText(kPaletteStatus, CountText(shown_.size(), result.total));
}

std::optional<menu::FunctionEntry> CommandPaletteWindow::Selected() const {
  const std::int32_t row = window_.ListSelection(kPaletteList);
  // Row 3, for example, reads shown_[2]; row 0 or a row past the end gives no function.
  if (row < 1 || static_cast<std::size_t>(row) > shown_.size()) return std::nullopt;
  return context_.index->Entry(shown_[static_cast<std::size_t>(row) - 1]);
}

void CommandPaletteWindow::Choose() {
  const std::optional<menu::FunctionEntry> entry = Selected();
  if (!entry) return;
  // A choice that cannot be counted is logged and still runs.
  if (!menu::RecordFunctionChoice(context_.userId.view(), entry->itemNo, Now())) {
    qCWarning(lcFrame, "Korvalin: the choice of %s could not be counted in the user's settings",
              entry->itemNo.c_str());
  }
  // The frame takes it as a click on the menu item.
  korv::PostEvent(korv::Event{korv::EVENT_ACCEPTED, context_.frame, entry->control}, context_.frameThread);
  // The event is only posted, so the palette closes without waiting for the function to run.
  PostCompleted();
}

void CommandPaletteWindow::AddToToolbar() {
  const std::optional<menu::FunctionEntry> entry = Selected();
  if (!entry) return;
  const toolbar::ToolbarEdit edit = toolbar::AddToUserToolbar(context_.userId, entry->itemNo);
  window_.SetControlText(kPaletteStatus, toolbar::DescribeToolbarEdit(edit, entry->text));
}

std::int32_t CommandPaletteWindow::TakeFieldEvent() {
  const korv::ControlNumber field = Field();
  switch (EventCode()) {
    case korv::EVENT_CHANGED:
      if (field == kPaletteQuery) Search();
      break;
    case korv::EVENT_ACCEPTED:
      if (field == kPaletteList || field == kPaletteOpen || field == kPaletteQuery) Choose();
      if (field == kPaletteAddToToolbar) AddToToolbar();
      break;
    default:
      break;
  }
  return WindowManager::TakeFieldEvent();
}

void CommandPalette(const PaletteContext& context) {
  korv::DefinitionResult definition = korv::LoadWindowDefinition(kPaletteDefinition);
  if (!definition.window) {
    qCWarning(lcFrame, "Korvalin: %s; the function palette cannot open", definition.error.c_str());
    return;
  }
  // The manager keeps a reference to the window, so `definition`, which owns it, must outlive the
  // manager.
  CommandPaletteWindow manager(*definition.window, context);
  manager.Run();
}

korv::ThreadNumber StartCommandPalette(PaletteContext context) {
  // The context is moved into the thread's function, so the thread does not depend on the caller's
  // copy.
  return korv::StartThread([context = std::move(context)] { CommandPalette(context); }, kPaletteStack);
}

}  // namespace frame
