/*
 * Prints the menu bar that the launcher would build for a user as an indented text tree. ShowMenu
 * checks the user id, stages a temporary data folder if another language file is wanted, and has
 * the session build the menus into its frame. MenuTreeText then indexes MenuManager's item rows by
 * control number, and Print walks the frame's controls and joins each with its row. The rows must
 * therefore come from the same build as the frame.
 */
#include "tools/menu_show_command.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <QTemporaryDir>

#include "menu/accelerator_marks.h"
#include "menu/menu_manager.h"
#include "menu/menu_paths.h"
#include "tools/installation_layout.h"
#include "tools/launcher_session.h"

namespace korvadmin {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kIndent = 2;
constexpr std::size_t kTextColumn = 40;

// The letter the window runtime makes the accelerator: the one after the
// first single "&".
std::string AcceleratorOf(std::string_view text) {
  // Stopping one short of the end keeps the look at the next character in range and ignores a
  // trailing "&"; an empty text skips the loop.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    // A doubled "&" is a literal one, so both are stepped over: "Save && E&xit" gives "x".
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    // An "&" before a space is no mark either and the search goes on: "A & &B" gives "B".
    if (text[i + 1] != ' ') return std::string(1, text[i + 1]);
  }
  return {};
}

std::string_view ActionName(korv::StandardAction action) {
  switch (action) {
    case korv::StandardAction::Cut:
      return "(cut)";
    case korv::StandardAction::Copy:
      return "(copy)";
    case korv::StandardAction::Paste:
      return "(paste)";
    case korv::StandardAction::Tile:
      return "(tile)";
    case korv::StandardAction::Cascade:
      return "(cascade)";
    case korv::StandardAction::ArrangeIcons:
      return "(arrange icons)";
    case korv::StandardAction::None:
      break;
  }
  return {};
}

// The width of `text` in characters: its UTF-8 lead bytes.
std::size_t Characters(std::string_view text) {
  std::size_t count = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so the two bytes of "é"
  // make one character and the columns stay aligned.
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

struct RowInfo {
  std::string itemNo, module;
  std::int32_t procedure = 0;
};

// Prints the children of parent in the frame's order, one line each, and calls itself for submenus
// one level deeper.
void Print(const korv::Window& frame, korv::ControlNumber parent, std::size_t depth,
           const std::map<korv::ControlNumber, RowInfo>& rows, std::ostringstream& out) {
  for (const korv::ControlNumber number : frame.Children(parent)) {
    const std::optional<korv::Control> control = frame.GetControl(number);
    // Skipping a hidden menu also skips everything under it, since the recursion comes later in
    // the loop.
    if (!control || (control->type != korv::ControlType::Menu && control->type != korv::ControlType::Item) ||
        !control->visible) {
      continue;
    }
    std::string line(depth * kIndent, ' ');
    line += control->separator ? std::string("----") : menu::RemoveAcceleratorMarks(control->text);
    // Pads by characters, not bytes. "Open" at depth 1 takes 2 + 4 = 6 and gets 34 spaces; a text
    // of 40 or more is left whole and pushes its later columns to the right.
    if (Characters(line) < kTextColumn) line.append(kTextColumn - Characters(line), ' ');
    line += "  ";
    const std::string accelerator = control->separator ? std::string() : AcceleratorOf(control->text);
    // The blank holds the accelerator's place, so the item number starts in the same column either
    // way.
    line += accelerator.empty() ? std::string(" ") : accelerator;
    const auto row = rows.find(number);
    if (row != rows.end()) line += "  " + row->second.itemNo;
    if (control->type == korv::ControlType::Item && !control->separator) {
      // A standard action takes precedence over the row's module and procedure, which are then not
      // printed.
      if (control->action != korv::StandardAction::None) {
        line += "  " + std::string(ActionName(control->action));
      } else if (row != rows.end()) {
        line += "  " + (row->second.module.empty() ? std::string("(no module)") : row->second.module) + " " +
                std::to_string(row->second.procedure);
      }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << '\n';
    if (control->type == korv::ControlType::Menu) Print(frame, number, depth + 1, rows, out);
  }
}

}  // namespace

std::string MenuTreeText(const korv::Window& frame) {
  std::map<korv::ControlNumber, RowInfo> rows;
  for (const menu::ItemRow& row : menu::MenuManager.ITEMQ.Copy()) {
    // Copied out of the packed row, whose fields are not aligned.
    const korv::ControlNumber control = row.ITEMFEQ;
    // Zero is no control of its own here, being the parent Print starts from, so such rows are
    // left out of the index.
    if (control != 0) rows[control] = {row.ITEMNO.str(), row.DLLNAME.str(), row.DLLPROCNO};
  }
  std::ostringstream out;
  Print(frame, 0, 0, rows, out);
  return out.str();
}

Outcome ShowMenu(LauncherSession& session, const MenuShowRequest& request, std::ostream& out) {
  // Must come first, because the id becomes a file name in the staging folder below.
  if (std::string problem = UserIdProblem(request.userId); !problem.empty()) {
    return Outcome::Fail(ExitStatus::Usage, "user id \"" + request.userId + "\": " + problem);
  }
  std::string dataPath = session.DataPath();
  // Another language file: a data folder of its own whose menu settings for
  // the user turn translation on with that file, so the loader chooses it
  // by its own rules.
  QTemporaryDir staging;
  // The staging folder is declared outside this block because BuildMenus reads from it afterwards;
  // it is deleted when the function returns.
  if (request.languageFile) {
    std::ifstream in(*request.languageFile, std::ios::binary);
    if (!in || !staging.isValid()) {
      return Outcome::Fail(ExitStatus::Usage, "cannot read the language file " + *request.languageFile);
    }
    const fs::path system = fs::path(staging.path().toStdString()) / menu::kSystemFolder;
    fs::create_directories(system);
    const std::string name = "language.txt";
    std::ofstream(system / name, std::ios::binary) << in.rdbuf();
    std::ofstream(system / (request.userId + ".ini"), std::ios::binary)
        << "[Language]\nMenu=1\nMenuLanguageFile=" << name << "\n";
    // Ends in a separator, like the session's own data path that it replaces.
    dataPath = staging.path().toStdString() + "/";
  }
  session.BuildMenus(request.system, request.userId, dataPath);
  out << MenuTreeText(session.Frame());
  return Outcome::Success();
}

}  // namespace korvadmin
