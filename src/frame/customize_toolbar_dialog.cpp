/*
 * Shows two lists, the functions that can go on a toolbar and the user's own toolbar, and edits
 * the second. Open fills both, and a change of the query rebuilds the function list alone. Add,
 * Remove, Move and Reset each store their change at once and then have ShowToolbar read the stored
 * list again, so the window shows what is really stored and closing has nothing left to save.
 * functions_ and toolbar_ mirror the rows of their lists, row n at index n - 1, and the edits rely
 * on that.
 */
#include "frame/customize_toolbar_dialog.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <utility>

#include "frame/frame_log.h"
#include "menu/accelerator_marks.h"
#include "menu/menu_manager.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/translation.h"
#include "platform/runtime/window.h"
#include "platform/runtime/window_definition.h"
#include "toolbar/user_toolbar_editor.h"

namespace frame {
namespace {

constexpr std::size_t kDialogStack = 512 * 1024;
// Limits the matches of a query; the list shown without a query is not cut.
constexpr std::size_t kMatchesShown = 200;

std::int32_t RowOf(std::size_t index) { return static_cast<std::int32_t>(index) + 1; }

}  // namespace

CustomizeToolbarWindow::CustomizeToolbarWindow(korv::Window& window, CustomizeContext context)
    : window_(window), context_(std::move(context)) {}

std::int32_t CustomizeToolbarWindow::Init() {
  if (const std::int32_t level = WindowManager::Init(); level != korv::LEVEL_BENIGN) return level;
  WindowManager::Open(window_, nullptr);
  SetAlerts();
  return korv::LEVEL_BENIGN;
}

void CustomizeToolbarWindow::Open() {
  ShowFunctions();
  ShowToolbar(1);
  WindowManager::Open();
}

// The toolbar list gives the name and icon first; the index, where it knows the item, then
// replaces the name and adds the path, while the icon stays. If neither gives a name, the text
// carries the program id, so that the user can still recognise the row and remove it.
CustomizeToolbarWindow::Function CustomizeToolbarWindow::Describe(const std::string& programId) const {
  Function function{programId, {}, {}, {}};
  menu::MenuManager.TOOLBARQ.Read([&](const menu::ToolbarQueue& list) {
    const std::size_t at = list.Find(&menu::ToolbarRow::PROGID, programId);
    if (at == korv::kNoPosition) return;
    const menu::ToolbarRow& row = list.Get(at);
    function.name = menu::RemoveAcceleratorMarks(row.MENUNAME.clip());
    function.icon = row.ICONNAME.str();
  });
  if (context_.index) {
    if (const std::optional<menu::FunctionEntry> entry = context_.index->FindItem(programId)) {
      function.name = entry->text;
      function.path = entry->path;
    }
  }
  if (function.name.empty())
    function.name = korv::Fill(korv::Tr("CustomizeToolbar", "Not on this menu (%1)"), {programId});
  return function;
}

void CustomizeToolbarWindow::ShowFunctions() {
  functions_.clear();
  const std::string query = window_.EntryValue(kCustomizeQuery);
  // Without an index a query cannot be searched, so the whole list is shown whatever was typed.
  if (query.empty() || !context_.index) {
    // The menu tree's functions that may go on a toolbar, in tree order.
    std::vector<std::string> ids;
    // The toolbar ids are collected before the tree is read, so the two queues are read one after
    // the other, not nested, and each tree row needs just one lookup.
    const auto onList = menu::MenuManager.TOOLBARQ.Read([](const menu::ToolbarQueue& list) {
      std::unordered_map<std::string, bool> on;
      for (const menu::ToolbarRow& row : list) on.emplace(row.PROGID.str(), true);
      return on;
    });
    menu::MenuManager.PROGMENUTREEQ.Read([&](const menu::TreeQueue& tree) {
      for (const menu::TreeRow& row : tree) {
        // Cut to the width of a program id, because it is compared with PROGID values.
        const std::string id(row.ITEMNO.clip().substr(0, toolbar::kProgramIdWidth));
        if (row.MENUTYPE == menu::kMenuTypeItem && onList.count(id) != 0) ids.push_back(id);
      }
    });
    // Describe reads TOOLBARQ itself, so it is called after the tree's Read has returned.
    for (const std::string& id : ids) functions_.push_back(Describe(id));
  } else {
    // The search may return the whole index, because functions unfit for a toolbar are dropped
    // afterwards; a limit of kMatchesShown here could lose suitable ones ranked further down. No
    // usage weights are passed, so the user's own habits do not affect the order.
    const menu::SearchResult result = context_.index->Find(query, {}, context_.index->Size());
    for (const menu::FunctionMatch& match : result.matches) {
      const menu::FunctionEntry entry = context_.index->Entry(match.entry);
      if (!entry.toolbarFunction) continue;
      functions_.push_back(
          {entry.itemNo.substr(0, toolbar::kProgramIdWidth), entry.text, entry.path, entry.icon});
      if (functions_.size() == kMatchesShown) break;
    }
  }
  std::vector<korv::ListRow> rows;
  for (const Function& function : functions_)
    rows.push_back({function.name, function.path, {}, function.icon});
  window_.SetListRows(kCustomizeFunctions, std::move(rows));
  window_.SetListSelection(kCustomizeFunctions, functions_.empty() ? 0 : 1);
}

// `select` is the row wanted after the reload; it may lie outside the list and is then brought to
// the nearest row.
void CustomizeToolbarWindow::ShowToolbar(std::int32_t select) {
  const toolbar::UserToolbarList list = toolbar::ReadUserToolbar(context_.userId);
  toolbar_ = list.programIds;
  std::vector<korv::ListRow> rows;
  for (const std::string& id : toolbar_) {
    const Function function = Describe(id);
    // Kept in the user's list, but the toolbar shows only functions of the toolbar list.
    const bool shown = toolbar::IsToolbarFunction(id);
    rows.push_back({function.name,
                    shown ? function.path : korv::Tr("CustomizeToolbar", "not shown: no toolbar function"),
                    {},
                    function.icon});
  }
  window_.SetListRows(kCustomizeToolbar, std::move(rows));
  // With four functions, a wanted row 5 becomes 4. With none, both bounds are 0: size() - 1 wraps
  // round, the cast makes it -1, and RowOf adds 1.
  window_.SetListSelection(kCustomizeToolbar, std::clamp<std::int32_t>(select, toolbar_.empty() ? 0 : 1,
                                                                       RowOf(toolbar_.size() - 1)));
  if (!list.ownRecord)
    window_.SetControlText(kCustomizeStatus, korv::Tr("CustomizeToolbar", "You have the default toolbar."));
}

void CustomizeToolbarWindow::Saved(bool saved, const std::string& what, std::int32_t select) {
  // Comes before the status text, because ShowToolbar may write its default-toolbar text to the
  // same line. After a failed save, it also brings the list back to what is stored.
  ShowToolbar(select);
  window_.SetControlText(
      kCustomizeStatus,
      saved ? what : korv::Tr("CustomizeToolbar", "My Toolbar could not be saved; it is as it was."));
}

void CustomizeToolbarWindow::Add() {
  const std::int32_t row = window_.ListSelection(kCustomizeFunctions);
  if (row < 1 || static_cast<std::size_t>(row) > functions_.size()) return;
  // The reference stays valid through the reload below, because ShowToolbar changes toolbar_ and
  // leaves functions_ alone.
  const Function& function = functions_[static_cast<std::size_t>(row) - 1];
  const toolbar::ToolbarEdit edit = toolbar::AddToUserToolbar(context_.userId, function.programId);
  // The argument is worked out from the old list: with four functions it asks for row 5, where an
  // appended one stands. If the list did not grow, row 4 is selected.
  ShowToolbar(RowOf(toolbar_.size()));
  // Nothing was added, so the selection goes to the existing entry. The search must follow
  // ShowToolbar, so that it runs on the list now displayed.
  if (edit == toolbar::ToolbarEdit::AlreadyThere) {
    const auto at = std::find(toolbar_.begin(), toolbar_.end(), function.programId);
    window_.SetListSelection(kCustomizeToolbar, RowOf(static_cast<std::size_t>(at - toolbar_.begin())));
  }
  window_.SetControlText(kCustomizeStatus, toolbar::DescribeToolbarEdit(edit, function.name));
}

void CustomizeToolbarWindow::Remove() {
  const std::int32_t row = window_.ListSelection(kCustomizeToolbar);
  if (row < 1 || static_cast<std::size_t>(row) > toolbar_.size()) return;
  // The change is made on a copy, so toolbar_ still matches the displayed rows until ShowToolbar
  // reloads it, even when the write fails.
  std::vector<std::string> ids = toolbar_;
  // Taken before the erase, since the status text needs the name of the function that goes.
  const std::string name = Describe(ids[static_cast<std::size_t>(row) - 1]).name;
  ids.erase(ids.begin() + (row - 1));
  const bool saved = toolbar::WriteUserToolbar(context_.userId, ids) == toolbar::ToolbarEdit::Saved;
  // Asking for the same row selects the function that moved up into it, or the new last one when
  // the last was removed.
  Saved(saved,
        ids.empty() ? korv::Tr("CustomizeToolbar", "My Toolbar is empty, so the default toolbar is shown.")
                    : korv::Fill(korv::Tr("CustomizeToolbar", "\u201C%1\u201D was taken off."), {name}),
        row);
}

void CustomizeToolbarWindow::Move(int by) {
  const std::int32_t row = window_.ListSelection(kCustomizeToolbar);
  const std::int32_t to = row + by;
  // With three functions, row 1 moved up gives 0 and row 3 moved down gives 4; both end here with
  // nothing written, as does a missing selection.
  if (row < 1 || to < 1 || static_cast<std::size_t>(row) > toolbar_.size() ||
      static_cast<std::size_t>(to) > toolbar_.size()) {
    return;
  }
  std::vector<std::string> ids = toolbar_;
  std::swap(ids[static_cast<std::size_t>(row) - 1], ids[static_cast<std::size_t>(to) - 1]);
  const bool saved = toolbar::WriteUserToolbar(context_.userId, ids) == toolbar::ToolbarEdit::Saved;
  // The selection follows the function to its new row, or stays where it was when the save failed.
  Saved(saved, korv::Tr("CustomizeToolbar", "Moved."), saved ? to : row);
}

void CustomizeToolbarWindow::Reset() {
  const bool saved = toolbar::ResetUserToolbar(context_.userId) == toolbar::ToolbarEdit::Saved;
  // The old row number means nothing in the restored list, so the first row is selected.
  Saved(saved, korv::Tr("CustomizeToolbar", "The default toolbar is back."), 1);
}

std::int32_t CustomizeToolbarWindow::TakeFieldEvent() {
  const korv::ControlNumber field = Field();
  if (EventCode() == korv::EVENT_CHANGED && field == kCustomizeQuery) ShowFunctions();
  if (EventCode() == korv::EVENT_ACCEPTED) {
    switch (field) {
      // Accepting a row of the function list does the same as the Add button.
      case kCustomizeFunctions:
      case kCustomizeAdd:
        Add();
        break;
      case kCustomizeRemove:
        Remove();
        break;
      case kCustomizeUp:
        Move(-1);
        break;
      case kCustomizeDown:
        Move(+1);
        break;
      case kCustomizeReset:
        Reset();
        break;
      case kCustomizeClose:
        PostCompleted();
        break;
      default:
        break;
    }
  }
  // The base class gets every event, including those handled above.
  return WindowManager::TakeFieldEvent();
}

void CustomizeToolbar(const CustomizeContext& context) {
  korv::DefinitionResult definition = korv::LoadWindowDefinition(kCustomizeDefinition);
  if (!definition.window) {
    qCWarning(lcFrame, "Korvalin: %s; the toolbar dialog cannot open", definition.error.c_str());
    return;
  }
  // The manager refers to the window that `definition` owns, so it is declared after it and
  // destroyed first.
  CustomizeToolbarWindow manager(*definition.window, context);
  manager.Run();
}

korv::ThreadNumber StartCustomizeToolbar(CustomizeContext context) {
  return korv::StartThread([context = std::move(context)] { CustomizeToolbar(context); }, kDialogStack);
}

}  // namespace frame
