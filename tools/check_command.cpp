/*
 * Compares what the launcher's own loaders made of a set of definitions with the definitions
 * themselves and turns each difference into a Problem. The checker first builds the menus through
 * the session and snapshots the loaded rows, then goes through menu entries, user lists, switch
 * rows, language files and desktop entries. Later steps read what the earlier build left in the
 * menu manager and on the session's frame, so the build has to come first. Whether something can
 * run is settled in one place, from the dispatcher's table and the result of loading the module
 * libraries. The resulting list is then written as a table or as JSON.
 */
#include "tools/check_command.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "dispatcher/dispatcher.h"
#include "menu/menu_language_file.h"
#include "menu/menu_loader.h"
#include "menu/menu_manager.h"
#include "modules/loader/module_file.h"
#include "modules/loader/module_loader.h"
#include "modules/qddf/records.h"
#include "platform/core/text.h"
#include "platform/runtime/process.h"
#include "tools/launcher_session.h"

namespace korvadmin {
namespace fs = std::filesystem;
namespace {

using menu::ItemRow;

// The parent id that marks a top-level menu. Climbing a parent chain stops here, and no row is
// looked up for it.
constexpr const char* kTopLevel = "1";

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// An item number as ITEMQ keeps it: cut to 20 characters.
std::string ItemNumber(std::string_view progid) { return korv::FixedText<20>(progid).str(); }
// A program id as a toolbar slot or a switch row holds it: cut to 15.
std::string ProgramId(std::string_view progid) { return korv::FixedText<15>(progid).str(); }

std::string MenuLabel(const MenuEntry& entry) {
  std::string label = "menu " + entry.progid;
  if (!entry.name.empty()) label += " " + Quoted(entry.name);
  return label;
}

// What the check knows of the module libraries: the launcher's loader tried
// each feature module's file; the services module is part of the launcher.
class ModuleLibraries {
 public:
  explicit ModuleLibraries(const fs::path& folder)
      : loader_(folder.empty() ? korv::DefaultModulesFolder() : folder.string()) {
    // Quiet loading keeps the loader from reporting failures itself; they reach the reader only
    // through Problem(). In the emplace the pair builds its key from failure.module before it
    // moves the failure into the value, so the name is still intact when it is copied.
    for (korv::ModuleLoadFailure& failure : loader_.LoadFeatureModules(korv::ModuleLoader::Report::Quietly)) {
      failures_.emplace(failure.module, std::move(failure));
    }
  }
  // Why `module` ("QDTX") cannot run; empty when it can.
  std::string Problem(std::string_view module) const {
    const auto found = failures_.find(std::string(module));
    if (found == failures_.end()) return {};
    return "module " + found->second.module + " cannot be loaded from " + found->second.file + ": " +
           found->second.reason;
  }

 private:
  korv::ModuleLoader loader_;
  // Only failures are kept, by module name. Problem() therefore answers "can run" for a name that
  // is not in here.
  std::map<std::string, korv::ModuleLoadFailure> failures_;
};

// Why running `moduleName` does nothing, for the dispatcher and the module
// loader; empty when it runs a module or the calculator.
struct DispatchProblem {
  ProblemKind kind;
  std::string reason;
};
// Asks the dispatcher first and the libraries second, because a library matters only for a name
// the dispatcher maps to a module. Targets that are neither Nothing nor Module pass without a
// reason. The reason is a clause that can follow "but", which is how the toolbar, shortcut and
// desktop checks use it.
std::optional<DispatchProblem> WhyNothingRuns(std::string_view moduleName, const ModuleLibraries& libraries) {
  const app::DispatchTarget target = app::DispatchTargetFor(moduleName);
  if (target.kind == app::DispatchTarget::Kind::Nothing) {
    // A name made only of trailing blanks counts as no name, which gives a clearer reason than
    // quoting an empty module.
    if (korv::ClipRight(moduleName).empty()) {
      return DispatchProblem{ProblemKind::UnknownModule, "it names no module, so choosing it does nothing"};
    }
    return DispatchProblem{ProblemKind::UnknownModule, "the dispatcher knows no module " +
                                                           Quoted(korv::ClipRight(moduleName)) +
                                                           ", so choosing it does nothing"};
  }
  if (target.kind == app::DispatchTarget::Kind::Module) {
    if (std::string why = libraries.Problem(target.module); !why.empty()) {
      return DispatchProblem{ProblemKind::ModuleMissing, "it runs " + why};
    }
  }
  return std::nullopt;
}

// Why the shell cannot open an external program's text; empty when it can
// or when it is an address the desktop resolves (a web or mail address).
std::string WhyNotThere(const std::string& text) {
  if (text.empty()) return "it names nothing to open";
  // An address: a scheme of two or more letters before ':' (one letter is a
  // Windows drive). Only file addresses name something that can be missing.
  const std::size_t colon = text.find(':');
  // The scheme must be at least two characters long and made of letters, digits, '+', '-' or '.'.
  // "mailto:a@b" has its colon at 6 and counts as an address; "C:\tool.exe" has it at 1 and goes
  // on to the file tests below.
  if (colon != std::string::npos && colon >= 2 &&
      std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
      })) {
    if (korv::AsciiLower(text.substr(0, colon)) != "file") return {};
    std::string path = text.substr(colon + 1);
    if (path.rfind("//", 0) == 0)
      path = path.substr(path.find('/', 2) == std::string::npos ? 2 : path.find('/', 2));
    // The overload with an error code returns false instead of throwing when the lookup fails, so
    // one odd path cannot end the whole check.
    std::error_code error;
    return fs::exists(path, error) ? std::string() : "the file " + path + " does not exist";
  }
  std::error_code error;
  if (fs::exists(text, error)) return {};
  // Only a bare name is searched for as a program. A text with a slash or backslash names one
  // place, so it has to exist there.
  if (text.find('/') == std::string::npos && text.find('\\') == std::string::npos && korv::FindProgram(text))
    return {};
  if (text.find('/') == std::string::npos && text.find('\\') == std::string::npos) {
    return "there is no program " + Quoted(text) + " on PATH and no such file";
  }
  return "the file " + text + " does not exist";
}

// Runs all the checks once over one set of definitions. It keeps references to the session, set,
// request and problem list, so these must outlive it. Constructing it already tries the module
// libraries. Each check sets or clears item_ and user_ before it adds problems, because Add()
// copies them into every record.
class Checker {
 public:
  Checker(LauncherSession& session, const DefinitionSet& set, const CheckRequest& request,
          std::vector<Problem>& problems)
      : session_(session),
        set_(set),
        request_(request),
        problems_(problems),
        libraries_(request.modulesFolder) {}

  // BuildMenus must run before the rest: the queue copied next and the controls CheckMade looks up
  // come from it. The two maps must be filled before CheckMenu, which finds rows and parents
  // through them.
  void Run() {
    const std::string dataPath = request_.dataPath.empty() ? session_.DataPath() : request_.dataPath;
    session_.BuildMenus(request_.system, "", dataPath);
    // A copy by item number, so that rows can be found without searching the queue. It is not
    // changed after this loop, which keeps the pointers Loaded() hands out valid for the whole
    // run.
    for (const ItemRow& row : menu::MenuManager.ITEMQ.Copy()) items_.emplace(row.ITEMNO.str(), row);
    for (const MenuEntry& entry : set_.menu) defined_.emplace(entry.progid, &entry);
    CheckMenu();
    CheckUsers();
    CheckSwitches();
    CheckLanguageFiles(dataPath);
    CheckDesktopEntries();
  }

 private:
  enum class BreaksMenu { No, Yes };
  // Stamps the problem with the current item_ and user_. A check that forgets to reset them would
  // attach its problem to the item or user of the check before it. Problems are warnings unless
  // the caller passes BreaksMenu::Yes.
  void Add(ProblemKind kind, std::string definition, std::string reason, ProblemSubject subject,
           BreaksMenu breaks = BreaksMenu::No) {
    problems_.push_back({kind, std::move(definition), std::move(reason), item_, user_,
                         breaks == BreaksMenu::Yes, std::move(subject)});
  }

  // The loader's and the builder's verdict on each menu definition.
  void CheckMenu() {
    // Numbers the records that share a sort description, so that a subject points at exactly one
    // of them: the first gets 0, the second 1. The count goes up before any filter, so hidden and
    // masked records are numbered too.
    std::map<std::string, std::size_t> occurrences;  // by sort description
    std::map<std::string, const MenuEntry*> firstKept;
    for (const MenuEntry& entry : set_.menu) {
      const ProblemSubject subject{
          ProblemSubject::Kind::Menu, entry.sortdesc, {}, occurrences[entry.sortdesc]++};
      const std::string label = MenuLabel(entry);
      item_ = entry.progid;
      // The filter comes before the duplicate test, so a hidden or masked record does not claim
      // its item number. A visible definition with the same number after it is then the first one
      // kept, not a duplicate.
      const menu::DefinitionFilter filter = Filter(entry);
      if (filter == menu::DefinitionFilter::Hidden) {
        Add(ProblemKind::Hidden, label, "hidden: its hidden flag is 1, so the menus leave it out", subject);
        continue;
      }
      if (filter == menu::DefinitionFilter::OtherSystem) {
        Add(ProblemKind::Masked, label,
            "masked out for system " + std::to_string(request_.system) + ": its system mask " +
                Quoted(entry.sysmask) + " has no 1 at position " + std::to_string(request_.system),
            subject);
        continue;
      }
      // Numbers are compared as the queue holds them, so two program ids that agree in their first
      // 20 characters are duplicates even when the rest differs.
      const std::string itemNo = ItemNumber(entry.progid);
      if (const auto first = firstKept.find(itemNo); first != firstKept.end()) {
        Add(ProblemKind::Duplicate, label,
            "duplicate item number " + itemNo + ": the definition read first (sort description " +
                Quoted(first->second->sortdesc) + ") wins",
            subject, BreaksMenu::Yes);
        continue;
      }
      firstKept.emplace(itemNo, &entry);
      // From here on the definition passed the filter and is the first with its number, so a row
      // is expected. Its ITEMFEQ then tells whether the builder made a control: 0 leads to finding
      // out why not, anything else to checking the entry that was made.
      const auto row = items_.find(itemNo);
      if (row == items_.end()) {
        Add(ProblemKind::NotMade, label, "the loader kept no row for it", subject);
        continue;
      }
      if (row->second.ITEMFEQ == 0) {
        WhyNotMade(entry, row->second, label, subject);
      } else {
        CheckMade(entry, row->second, label, subject);
      }
    }
  }

  // Used for the definition itself and, in CheckMade, for a parent that is not loaded, so both are
  // explained by the same rule.
  menu::DefinitionFilter Filter(const MenuEntry& entry) const {
    // The loader's own rule, given the two fields it reads.
    auto record = std::make_unique<qddf::SYSCONF_RECORD>();
    record->HIDDEN = static_cast<std::int16_t>(entry.hidden);
    record->SYSMASK = entry.sysmask;
    return menu::FilterDefinition(*record, request_.system);
  }

  // Cuts the number as the queue does and returns nullptr when no row was loaded. The result
  // points into items_, so the same number gives the same pointer; the loop test in WhyNotMade
  // relies on that.
  const ItemRow* Loaded(const std::string& itemNo) const {
    const auto found = items_.find(ItemNumber(itemNo));
    return found == items_.end() ? nullptr : &found->second;
  }

  // Why the builder made no entry for a loaded row.
  void WhyNotMade(const MenuEntry& entry, const ItemRow& row, const std::string& label,
                  const ProblemSubject& subject) {
    // The row's own switch is tested before its parents, because it explains the missing entry
    // whatever lies above.
    if (row.ACTIVATE == 0) {
      Add(ProblemKind::SwitchedOff, label, "switched off by its switch row (value 0)", subject);
      return;
    }
    // Up the chain of loaded parents.
    std::vector<const ItemRow*> chain{&row};
    // Climbs until the parent is blank, is the top level or has no loaded row. A chain that does
    // none of these must come back to a row already in it, and the search below catches that, so
    // the climb ends.
    for (;;) {
      const FixedText20 parent = chain.back()->UPPERLEVELMENUID;
      if (parent.blank() || parent == kTopLevel) break;
      const ItemRow* up = Loaded(parent.str());
      if (up == nullptr) break;
      // Tells the loop itself from what hangs below it. With A under B and B under A, the repeated
      // row is the start of the chain and A gets Loop, "A -> B -> A". With A under B, B under C
      // and C under B, the repeat is at index 1, so A is only below the loop "B -> C -> B".
      const auto seen = std::find(chain.begin(), chain.end(), up);
      if (seen != chain.end()) {
        std::string path;
        for (auto it = seen; it != chain.end(); ++it) path += (*it)->ITEMNO.str() + " -> ";
        path += up->ITEMNO.str();
        if (seen == chain.begin()) {
          // Only members of the loop break the menu. Entries below it are warnings, since
          // repairing the loop is what brings them back.
          Add(ProblemKind::Loop, label, "its parent chain loops: " + path, subject, BreaksMenu::Yes);
        } else {
          Add(ProblemKind::BelowNotShown, label,
              "below " + (*seen)->ITEMNO.str() + ", whose parent chain loops: " + path, subject);
        }
        return;
      }
      chain.push_back(up);
    }
    // chain[0] is the row itself and chain[1] its direct parent. When the parent has no control
    // either, the cause lies above, and the type of this row is not looked at.
    if (chain.size() > 1 && chain[1]->ITEMFEQ == 0) {
      // Looks upward for a switch that explains the gap, and stops at the first ancestor that has
      // a control. If X is not made and its parent Y has ACTIVATE 0, an item under X is reported
      // as below the switched-off menu Y.
      for (std::size_t i = 1; i < chain.size() && chain[i]->ITEMFEQ == 0; ++i) {
        if (chain[i]->ACTIVATE == 0) {
          Add(ProblemKind::BelowSwitchedOff, label, "below the switched-off menu " + chain[i]->ITEMNO.str(),
              subject);
          return;
        }
      }
      Add(ProblemKind::BelowNotShown, label,
          "below " + chain[1]->ITEMNO.str() + ", which the launcher does not show", subject);
      return;
    }
    // The parent has its control, or the entry goes where its range puts it:
    // what is left is its type at the level it is made at.
    const bool secondLevel =
        row.UPPERLEVELMENUID.blank() || (chain.size() > 1 && chain[1]->UPPERLEVELMENUID == kTopLevel);
    // A row without a parent, or whose loaded parent hangs directly under "1", is judged by the
    // rules of the second pass; other rows are judged by the deeper pass.
    const menu::BuildPass pass = secondLevel ? menu::BuildPass::Second : menu::BuildPass::Deeper;
    if (!menu::MenuTypeMakesEntry(row.MENUTYPE, pass)) {
      // A type that the second pass accepts is valid but in the wrong place, so it gets its own
      // kind. The other branch is for types that make nothing where they stand for any other
      // reason.
      if (pass == menu::BuildPass::Deeper &&
          menu::MenuTypeMakesEntry(row.MENUTYPE, menu::BuildPass::Second)) {
        Add(ProblemKind::StandardItemTooDeep, label,
            "a standard edit or window item (type " + std::to_string(row.MENUTYPE) +
                ") below the second level: those are made only directly under a top-level menu",
            subject);
      } else {
        Add(ProblemKind::TypeMakesNothing, label,
            "type " + std::to_string(row.MENUTYPE) +
                " makes nothing at its level (1 menu, 2 item, 3 separator; 20-22 and 25-27 directly under a "
                "top-level menu)",
            subject);
      }
      return;
    }
    // The last resort when none of the rules above explains the missing entry, so that it is still
    // reported.
    Add(ProblemKind::NotMade, label, "the builder made no entry for it", subject);
    (void)entry;
  }

  // A made entry: where it went, and whether choosing it runs anything.
  void CheckMade(const MenuEntry& entry, const ItemRow& row, const std::string& label,
                 const ProblemSubject& subject) {
    // An entry can have a control although its parent was not loaded. That is looked at first, and
    // the return after it keeps the definition to one problem.
    const FixedText20 parent = row.UPPERLEVELMENUID;
    if (!parent.blank() && !(parent == kTopLevel) && Loaded(parent.str()) == nullptr) {
      // A parent that is defined but has no row was filtered out, so what is not hidden must be
      // masked.
      const auto defined = defined_.find(parent.str());
      std::string why = "its parent " + parent.str();
      if (defined == defined_.end()) {
        why += " is not defined";
      } else if (Filter(*defined->second) == menu::DefinitionFilter::Hidden) {
        why += " is hidden";
      } else {
        why += " is masked out for system " + std::to_string(request_.system);
      }
      // Only a parent that is defined nowhere breaks the menu. A hidden or masked parent is a
      // warning, as it exists in the definitions.
      Add(ProblemKind::NoTopLevel, label,
          "its parent chain never reaches a top-level menu: " + why +
              "; it is placed by its number range, on the menu bar, and left out of the menu tree",
          subject, defined == defined_.end() ? BreaksMenu::Yes : BreaksMenu::No);
      return;
    }
    // Menus, separators and items with a standard action have no module to start, so only plain
    // items are put to the dispatcher.
    const std::optional<korv::Control> control = session_.Frame().GetControl(row.ITEMFEQ);
    if (!control || control->type != korv::ControlType::Item || control->separator ||
        control->action != korv::StandardAction::None) {
      return;
    }
    // An unknown module is an error in the definition and breaks the menu. A library that does not
    // load concerns the modules folder, so it stays a warning.
    if (const auto problem = WhyNothingRuns(row.DLLNAME.view(), libraries_)) {
      Add(problem->kind, label, problem->reason, subject,
          problem->kind == ProblemKind::UnknownModule ? BreaksMenu::Yes : BreaksMenu::No);
    }
    (void)entry;
  }

  void CheckUsers() {
    std::set<std::string> users;
    // Collects users from both lists; the set names each one once and in byte order, which fixes
    // the order of their problems.
    for (const ListSlot& slot : set_.listSlots) users.insert(slot.userId);
    for (const ExternalEntry& entry : set_.externals) users.insert(entry.userId);
    item_.clear();
    for (const std::string& user : users) {
      user_ = user;
      const korv::FixedText<15> id(user);
      // The loaders fill queues of the one menu manager, so each user's lists are loaded and
      // copied before the next user's turn.
      menu::MenuManager.LoadUserToolbar(id, "KV2");
      menu::MenuManager.LoadUserShortcuts(id, "KV3");
      menu::MenuManager.LoadExtProgToolbar(id, "KV4");
      CheckSlots(user, "KV2", menu::MenuManager.USERTOOLBARQ.Copy());
      CheckSlots(user, "KV3", menu::MenuManager.USERSHORTCUTQ.Copy());
      CheckExternals(user, menu::MenuManager.USEREXTPRGTBQ.Copy());
    }
  }

  // `rows` holds what the loader kept for this user and type. A defined slot without a matching
  // row was dropped, and the definitions are then searched for the reason.
  void CheckSlots(const std::string& user, const std::string& type, const menu::ToolbarQueue& rows) {
    const bool toolbar = type == "KV2";
    for (const ListSlot& slot : set_.listSlots) {
      if (slot.userId != user || slot.type != type) continue;
      item_ = slot.progid;
      const std::string label = std::string(toolbar ? "toolbar of " : "shortcuts of ") + user + ", slot " +
                                std::to_string(slot.slot);
      const ProblemSubject subject{ProblemSubject::Kind::Slot, user, type,
                                   static_cast<std::size_t>(slot.slot)};
      const menu::ToolbarRow* kept = nullptr;
      // Both the slot number and the program id must match, so another program's row in the same
      // slot does not count as this one.
      for (const menu::ToolbarRow& row : rows) {
        if (row.SORTSEQ == slot.slot && row.PROGID == slot.progid) kept = &row;
      }
      if (kept == nullptr) {
        std::string why = "names " + slot.progid + ", ";
        const MenuEntry* definition = nullptr;
        for (const MenuEntry& entry : set_.menu) {
          // A slot holds at most 15 characters of a program id, so the definition's id is cut the
          // same way before comparing. An 18-character id would otherwise never match its slot.
          if (ProgramId(entry.progid) == slot.progid) {
            definition = &entry;
            break;
          }
        }
        if (definition == nullptr) {
          // Tells three cases apart: no such definition, a definition that is not offered as a
          // toolbar function, and one outside the menu tree of this system. The second applies to
          // toolbars only, the third to shortcuts only.
          why += "which no menu definition has";
        } else if (toolbar) {
          why += "which is not on the list of toolbar functions (its toolbar flag is " + definition->toolbar +
                 ")";
        } else {
          why += "which is not in the menu tree of system " + std::to_string(request_.system);
        }
        Add(toolbar ? ProblemKind::ToolbarSlot : ProblemKind::Shortcut, label,
            why + ", so the slot is dropped", subject);
        continue;
      }
      if (const auto problem = WhyNothingRuns(kept->PROGEXE.view(), libraries_)) {
        // An unknown module is filed under the list it was found in, while a missing library keeps
        // its own kind. Neither breaks the menu, since it concerns one user's list.
        Add(problem->kind == ProblemKind::UnknownModule
                ? (toolbar ? ProblemKind::ToolbarSlot : ProblemKind::Shortcut)
                : problem->kind,
            label, "names " + slot.progid + ", but " + problem->reason, subject);
      }
    }
  }

  void CheckExternals(const std::string& user, const menu::ToolbarQueue& rows) {
    std::size_t number = 0;
    item_.clear();
    for (const ExternalEntry& entry : set_.externals) {
      if (entry.userId != user) continue;
      // The counter goes up only for this user's records, after the test above, and whether or not
      // the loader kept them. The second record of a user is thus number 1 even with other users'
      // records in between.
      const ProblemSubject subject{ProblemSubject::Kind::External, user, {}, number++};
      for (const menu::ToolbarRow& row : rows) {
        // The row is found by its OID, and the text tested is the one the loader put in that row.
        if (!(row.OID == entry.oid)) continue;
        const std::string text = row.PROGEXE.str();
        if (std::string why = WhyNotThere(text); !why.empty()) {
          Add(ProblemKind::ExternalProgram,
              "external program of " + user + ", position " + std::to_string(entry.seq) +
                  (entry.name.empty() ? std::string() : " " + Quoted(entry.name)),
              "opens " + Quoted(text) + ", but " + why, subject);
        }
        break;
      }
    }
  }

  void CheckSwitches() {
    std::set<std::string> programIds;
    // Switch rows hold program ids cut to 15 characters, so the definitions' ids are cut alike
    // before they are compared.
    for (const MenuEntry& entry : set_.menu) programIds.insert(ProgramId(entry.progid));
    // CheckUsers leaves its last user here; switch rows belong to no user.
    user_.clear();
    for (const MenuSwitch& row : set_.switches) {
      if (programIds.count(row.progid) != 0) continue;
      item_ = row.progid;
      Add(ProblemKind::SwitchWithoutItem, "switch " + row.progid,
          "switch row for " + row.progid + ", which no menu definition has",
          {ProblemSubject::Kind::Switch, row.progid, {}, 0});
    }
  }

  void CheckLanguageFiles(const std::string& dataPath) {
    // The keys the definitions can have in a language file, made with the launcher's own KeyFor so
    // that both sides are written alike.
    std::set<std::string> keys;
    for (const MenuEntry& entry : set_.menu)
      keys.insert(menu::MenuLanguageTable::KeyFor(ItemNumber(entry.progid)));
    // Paths already examined. Several users may have chosen the same language file, and its stray
    // entries should be listed once.
    std::set<std::string> checked;
    for (const std::string& file : SystemFiles(dataPath)) {
      const fs::path name(file);
      if (name.extension() != ".ini") continue;
      // The settings file is named after its user, so "DEMO.ini" is read as the settings of DEMO.
      const std::string user = name.stem().string();
      const menu::LanguageChoice choice = menu::ChooseMenuLanguage(dataPath, user);
      user_ = user;
      item_.clear();
      // A missing file is reported for each user who chose it, before the test for files already
      // examined, because each of them has a setting to correct.
      if (choice.missingFile) {
        Add(ProblemKind::LanguageFileMissing, "menu settings of " + user,
            "translation is on, but the language file " + choice.path +
                " is missing: the launcher says so at each log-in and shows the definitions' own texts",
            {ProblemSubject::Kind::SystemFile, file, "MenuLanguageFile", 0});
        continue;
      }
      // Without a table there are no entries to compare. insert() gives false for a path seen
      // before, which skips the file for later users.
      if (!choice.table || !checked.insert(choice.path).second) continue;
      const std::string languageFile = fs::path(choice.path).filename().string();
      user_.clear();  // the file may be more users' than this one's
      for (const std::string& key : choice.table->Keys()) {
        if (keys.count(key) != 0) continue;
        item_ = key;
        Add(ProblemKind::LanguageEntryWithoutItem, "language file " + languageFile + ", entry " + key,
            "translates " + key + ", which no menu definition has",
            {ProblemSubject::Kind::SystemFile, languageFile, key, 0});
      }
    }
  }

  // The file names in the system folder of `dataPath`, in byte order.
  static std::vector<std::string> SystemFiles(const std::string& dataPath) {
    std::vector<std::string> names;
    std::error_code error;
    // When the folder cannot be opened, the error code is set and the iterator starts at its end,
    // so the result is an empty list.
    for (const auto& entry : fs::directory_iterator(fs::path(dataPath) / "system", error)) {
      if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    }
    // The order of a directory listing is unspecified; sorting gives the same report on each run.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Desktop entries that start korvapp with a start-up value.
  void CheckDesktopEntries() {
    // Desktop entries belong to no item or user, so both are cleared once for all the files.
    item_.clear();
    user_.clear();
    for (const fs::path& folder : request_.desktopFolders) {
      std::error_code error;
      std::vector<fs::path> files;
      for (const auto& entry : fs::directory_iterator(folder, error)) {
        // Only regular files directly in the folder are taken; subfolders are not entered. A
        // folder that does not exist gives no files.
        if (entry.is_regular_file() && entry.path().extension() == ".desktop") files.push_back(entry.path());
      }
      std::sort(files.begin(), files.end());
      for (const fs::path& file : files) CheckDesktopEntry(file);
    }
  }

  void CheckDesktopEntry(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
      // Tests each Exec line that mentions korvapp, so a file with several such lines, as for
      // extra actions, has each of them checked.
      if (line.rfind("Exec=", 0) != 0 || line.find("korvapp") == std::string::npos) continue;
      std::istringstream words(line.substr(5));
      std::string word;
      while (words >> word) {
        // Takes off one quote at each end and then one leading slash, in that order, as the slash
        // stands inside the quotes. "/startup=20" in double quotes becomes startup=20. The
        // emptiness tests are needed because a word may be a single quote mark.
        if (!word.empty() && (word.front() == '"' || word.front() == '\'')) word.erase(0, 1);
        if (!word.empty() && (word.back() == '"' || word.back() == '\'')) word.pop_back();
        if (!word.empty() && word.front() == '/') word.erase(0, 1);
        // Upper and lower case are alike here, so "/STARTUP=20" is recognised too. The prefix is 8
        // characters long, and the rest, which may be empty, is the value.
        if (korv::AsciiLower(word.substr(0, 8)) != "startup=") continue;
        const std::string value = word.substr(8);
        const ProblemSubject subject{ProblemSubject::Kind::Desktop, file.string(), value, 0};
        const std::string label = "desktop entry " + file.filename().string();
        const auto function = app::StartupFunctionFor(value);
        if (!function) {
          Add(ProblemKind::StartupValue, label,
              "starts korvapp with startup=" + value +
                  ", which names no function (the values are 1, 2, 3, 10, 20, 21, 22 and 23)",
              subject);
        } else if (const auto problem = WhyNothingRuns(function->module, libraries_)) {
          // Keeps the kind of the dispatch problem, so an unknown module and a missing library
          // stay apart here.
          Add(problem->kind, label, "starts korvapp with startup=" + value + ", but " + problem->reason,
              subject);
        }
      }
    }
  }

  using FixedText20 = korv::FixedText<20>;

  LauncherSession& session_;
  const DefinitionSet& set_;
  const CheckRequest& request_;
  std::vector<Problem>& problems_;
  ModuleLibraries libraries_;
  std::map<std::string, ItemRow> items_;  // ITEMQ by item number
  // A multimap, because duplicate definitions share a program id and all of them are recorded.
  std::multimap<std::string, const MenuEntry*> defined_;
  // What the problems added now are about.
  std::string item_, user_;
};

// Escapes quotes, backslashes and control characters as JSON requires. Other bytes pass unchanged,
// so UTF-8 text stays as it is.
std::string Escape(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // The cast matters where char is signed: the bytes of a UTF-8 letter would be negative
        // there and be taken for control characters.
        if (static_cast<unsigned char>(c) < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  return out;
}

}  // namespace

std::string JsonString(std::string_view text) { return "\"" + Escape(text) + "\""; }

// Scripts read these names from the JSON, so changing one changes the output they depend on. There
// is no default label, which lets a compiler that checks enum switches point out a kind without a
// name.
std::string_view KindName(ProblemKind kind) {
  switch (kind) {
    case ProblemKind::Hidden:
      return "hidden";
    case ProblemKind::Masked:
      return "masked";
    case ProblemKind::Duplicate:
      return "duplicate";
    case ProblemKind::NoTopLevel:
      return "no-top-level";
    case ProblemKind::Loop:
      return "loop";
    case ProblemKind::SwitchedOff:
      return "switched-off";
    case ProblemKind::BelowSwitchedOff:
      return "below-switched-off";
    case ProblemKind::BelowNotShown:
      return "below-not-shown";
    case ProblemKind::TypeMakesNothing:
      return "type-makes-nothing";
    case ProblemKind::StandardItemTooDeep:
      return "standard-item-too-deep";
    case ProblemKind::UnknownModule:
      return "unknown-module";
    case ProblemKind::ModuleMissing:
      return "module-missing";
    case ProblemKind::ToolbarSlot:
      return "toolbar-slot";
    case ProblemKind::Shortcut:
      return "shortcut";
    case ProblemKind::StartupValue:
      return "startup-value";
    case ProblemKind::ExternalProgram:
      return "external-program";
    case ProblemKind::SwitchWithoutItem:
      return "switch-without-item";
    case ProblemKind::LanguageEntryWithoutItem:
      return "language-entry-without-item";
    case ProblemKind::LanguageFileMissing:
      return "language-file-missing";
    case ProblemKind::NotMade:
      return "not-made";
  }
  return "unknown";
}

Outcome CheckDefinitions(LauncherSession& session, const DefinitionSet& definitions,
                         const CheckRequest& request, std::vector<Problem>& problems) {
  // Starts from an empty list, so a caller may reuse its vector. The outcome is a success even
  // when problems were found; callers have to look at the list.
  problems.clear();
  Checker(session, definitions, request, problems).Run();
  return Outcome::Success();
}

void WriteProblemTable(const std::vector<Problem>& problems, std::int16_t system, std::ostream& out) {
  if (problems.empty()) {
    out << "No problems: every definition shows and can run (system " << system << ").\n";
    return;
  }
  // Counts characters, not bytes, by skipping UTF-8 continuation bytes, whose top two bits are 10.
  // "é" is two bytes, 0xC3 and 0xA9; only the first counts, so the columns stay aligned.
  const auto characters = [](std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return count;
  };
  std::size_t kindWidth = 4, definitionWidth = 10;
  for (const Problem& problem : problems) {
    kindWidth = std::max(kindWidth, KindName(problem.kind).size());
    definitionWidth = std::max(definitionWidth, characters(problem.definition));
  }
  // Keeps one long definition from widening the column for every row. A text above 48 characters
  // is not cut: pad() adds nothing and its reason starts further right.
  definitionWidth = std::min<std::size_t>(definitionWidth, 48);
  const auto pad = [&](std::string_view text, std::size_t width) {
    std::string padded(text);
    if (characters(padded) < width) padded.append(width - characters(padded), ' ');
    return padded;
  };
  out << pad("PROBLEM", kindWidth) << "  " << pad("DEFINITION", definitionWidth) << "  REASON\n";
  std::size_t breaking = 0;
  for (const Problem& problem : problems) {
    out << pad(KindName(problem.kind), kindWidth) << "  " << pad(problem.definition, definitionWidth) << "  "
        << problem.reason << '\n';
    // Counts the problems that make import refuse the definitions; the closing line mentions them
    // only when there are some.
    breaking += problem.breaksMenu ? 1 : 0;
  }
  out << problems.size() << (problems.size() == 1 ? " problem" : " problems") << " for system " << system;
  if (breaking != 0) out << ", " << breaking << " of them would make import refuse the definitions";
  out << ".\n";
}

void WriteProblemJson(const std::vector<Problem>& problems, std::int16_t system, std::ostream& out) {
  out << "{\n  \"system\": " << system << ",\n  \"problems\": [";
  for (std::size_t i = 0; i < problems.size(); ++i) {
    const Problem& problem = problems[i];
    // The separator is written before each object, so no comma follows the last one, which JSON
    // does not allow.
    out << (i == 0 ? "\n" : ",\n") << "    {\"kind\": " << JsonString(KindName(problem.kind))
        << ", \"definition\": " << JsonString(problem.definition);
    // Item and user are left out when empty, so a reader must treat both as optional.
    if (!problem.item.empty()) out << ", \"item\": " << JsonString(problem.item);
    if (!problem.user.empty()) out << ", \"user\": " << JsonString(problem.user);
    out << ", \"reason\": " << JsonString(problem.reason)
        << ", \"breaks_menu\": " << (problem.breaksMenu ? "true" : "false") << "}";
  }
  // Without problems the bracket closes on the same line as "problems": []; otherwise it goes on a
  // line of its own.
  out << (problems.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

// An empty variable counts as unset, and the home folder is then used instead. Without HOME
// either, that folder is left out, so the result can be empty. Whether the folders exist is not
// tested here; CheckDesktopEntries copes with ones that do not.
std::vector<fs::path> UserDesktopFolders() {
  std::vector<fs::path> folders;
  const char* home = std::getenv("HOME");
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data != '\0') {
    folders.push_back(fs::path(data) / "applications");
  } else if (home != nullptr && *home != '\0') {
    folders.push_back(fs::path(home) / ".local/share/applications");
  }
  if (const char* desktop = std::getenv("XDG_DESKTOP_DIR"); desktop != nullptr && *desktop != '\0') {
    folders.push_back(desktop);
  } else if (home != nullptr && *home != '\0') {
    folders.push_back(fs::path(home) / "Desktop");
  }
  return folders;
}

}  // namespace korvadmin
