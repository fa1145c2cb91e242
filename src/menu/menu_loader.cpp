// Loading the menu definitions of one type into ITEMQ, TOOLBARQ and
// PROGMENUTREEQ for the logged-in user: the per-user menu settings, the
// optional language file, the scans of SYSCONF per selected system position,
// the menu template switches of SYSDEF, and the tree.
//
// Rows are gathered in local queues and handed to MenuManager's queues in one
// step each, so a reader on another thread never meets a half-loaded queue,
// and so that keeping them in order costs a sort instead of a search per row.
// The scans hold a consistent read of the database (qddf::ConsistentRead):
// they see one state of it, and a long scan costs no check per record of
// whether another user has changed it.
#include "menu/menu_loader.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "menu/menu_language_file.h"
#include "menu/menu_log.h"
#include "menu/menu_manager.h"
#include "menu/menu_paths.h"
#include "menu/menu_tree.h"
#include "menu/progress_line.h"
#include "modules/qddf/file.h"
#include "modules/qddf/gv.h"
#include "modules/qddf/result.h"
#include "platform/core/fixed_text_index.h"
#include "platform/core/text.h"
#include "platform/runtime/ini_file.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/translation.h"
#include "platform/runtime/window.h"

namespace menu {
namespace {

constexpr std::string_view kLanguageSection = "Language";
constexpr std::string_view kTranslateKey = "Menu";
constexpr std::string_view kTranslateDefault = "0";
constexpr std::string_view kLanguageFileKey = "MenuLanguageFile";
constexpr std::string_view kLanguageFileDefault = "menu_lang.txt";
constexpr const char* kTemplateType = "TPL";
constexpr std::size_t kHighestSystemPosition = 40;
constexpr std::int32_t kYieldEveryRecords = 40;
constexpr std::int64_t kToolbarFlagOn = 10000;  // 1 with four places
constexpr std::string_view kLoadingMenuItem = "Loading menu item ";

// The translated-value buffer of one definition.
using LanguageValue = korv::FixedText<100>;

template <typename Decimal>
std::int64_t Whole(const Decimal& number) {
  const auto whole = number.ToWhole();
  return whole.ok() ? whole.value : 0;
}

ToolbarRow ToolbarRowFor(const qddf::SYSCONF_RECORD& record) {
  ToolbarRow row;
  row.MENUNAME = record.NAME;
  row.PROGID = record.PROGID;
  row.PROGEXE = record.DLLNAME;
  row.PROGEXEPARAM = std::to_string(record.DLLPROCNO);
  row.ICONNO = static_cast<std::int32_t>(Whole(record.ICONNO));
  // Built by appending: GCC 12 warns falsely about `"~" + std::string&&`.
  std::string icon = "~";
  icon += record.ICONFILE.clip();
  row.ICONNAME = icon;
  row.DEFSETUP = static_cast<std::int16_t>(Whole(record.DEFSETUP));
  return row;
}

ItemRow ItemRowFor(const qddf::SYSCONF_RECORD& record, std::string_view name) {
  ItemRow row;
  row.MENUTYPE = record.MENUTYPE;
  row.ITEMNO = record.PROGID;
  row.ITEMPOS = record.ITEMPOS;
  row.MENUNAME = name;
  row.MENUNAMEDEF = name;
  row.UPPERLEVELMENUID = record.PARENTID;
  row.PARENTFEQ = 0;
  row.FUNCNO = record.FUNCNO;
  row.DLLNAME = record.DLLNAME;
  row.DLLPROCNO = record.DLLPROCNO;
  row.KV_BASIC = static_cast<std::uint8_t>(Whole(record.KV_BASIC));
  row.KV_PERSONAL = static_cast<std::uint8_t>(Whole(record.KV_PERSONAL));
  return row;
}

// What a file of the data module says about its last failure.
template <typename File>
std::string FailureText(const File& file) {
  return std::string(file.Name()) + ": " +
         (file.ErrorText().empty() ? std::string(qddf::Describe(file.Error())) : file.ErrorText());
}

// The menu template switches, read per definition by the primary key of
// SYSDEF. A large menu has tens of thousands of definitions but only a few
// template rows, so their codes are gathered first in one pass over the
// template rows in key order: a definition whose code is not among them has
// no row, and its read can be left out. Every definition that has one is read
// by its key as before, so what a read gives is unchanged. When that pass
// cannot be finished, every definition is read by its key.
class TemplateSwitches {
 public:
  // `held`: the caller holds a consistent read, so the pass sees exactly
  // what a keyed read of each row would, and the switches it reads are kept
  // instead of being read again one round trip at a time.
  explicit TemplateSwitches(bool held) {
    qddf::SysdefFile& sysdef = qddf::SYSDEF();
    sysdef.REC.TYPE = kTemplateType;
    sysdef.REC.CODE.clear();
    if (sysdef.Set(qddf::SYSDEF_PK_TYPE1) != qddf::kOk) return;
    for (;;) {
      const std::int32_t read = sysdef.Next();
      if (read == qddf::kEndOfFile || (read == qddf::kOk && !(sysdef.REC.TYPE == kTemplateType))) break;
      if (read != qddf::kOk) return;
      codes_.Insert(sysdef.REC.CODE);
      if (held) switches_.emplace(std::string(sysdef.REC.CODE.clip()), Activation(sysdef.REC));
    }
    complete_ = true;
    kept_ = held;
  }

  // Reads the switch of the definition. A missing or unreadable row leaves
  // the entry switched on. Any value other than 0 switches it on, even one
  // too large for the flag.
  std::uint8_t ActivationFor(const korv::FixedText<40>& itemNo) const {
    const korv::FixedText<15> code(itemNo);
    if (complete_ && !codes_.Contains(code)) return 1;
    if (kept_) {
      const auto found = switches_.find(std::string(code.clip()));
      return found == switches_.end() ? std::uint8_t{1} : found->second;
    }
    qddf::SysdefFile& sysdef = qddf::SYSDEF();
    sysdef.REC.TYPE = kTemplateType;
    sysdef.REC.CODE = code;
    if (sysdef.Get(qddf::SYSDEF_PK_TYPE1) != qddf::kOk) return 1;
    return Activation(sysdef.REC);
  }

 private:
  static std::uint8_t Activation(const qddf::SYSDEF_RECORD& record) {
    const auto whole = record.VALUE.ToWhole();
    if (!whole.ok()) return 1;
    if (whole.value == 0) return 0;
    return whole.value > 0 && whole.value <= std::numeric_limits<std::uint8_t>::max()
               ? static_cast<std::uint8_t>(whole.value)
               : std::uint8_t{1};
  }

  bool complete_ = false;
  bool kept_ = false;
  korv::FixedTextIndex<15> codes_;
  std::unordered_map<std::string, std::uint8_t> switches_;
};

// The item numbers of the rows loaded so far, to keep the first definition
// of each. Definitions mostly come in ascending item numbers: while they do,
// a number is new exactly when it is above the last one, and no index is
// needed; the first one that is not above makes the index of all so far.
class LoadedItemNumbers {
 public:
  // Whether `itemNo` is new, given the rows loaded so far; each number
  // found new is to be loaded before the next call.
  bool IsNew(const FixedText<20>& itemNo, const ItemQueue& loaded) {
    if (!index_) {
      if (loaded.Records() == 0 || loaded.Field(loaded.Records(), &ItemRow::ITEMNO) < itemNo) return true;
      index_.emplace();
      index_->Reserve(loaded.Records() + 1);
      for (std::size_t pos = 1; pos <= loaded.Records(); ++pos)
        index_->Insert(loaded.Field(pos, &ItemRow::ITEMNO));
    }
    return index_->Insert(itemNo);
  }
  // Whether every number loaded so far was above the one before.
  bool Ascending() const { return !index_; }

 private:
  std::optional<korv::FixedTextIndex<20>> index_;
};

}  // namespace

DefinitionFilter FilterDefinition(const qddf::SYSCONF_RECORD& record, std::int16_t position) {
  if (record.HIDDEN == 1) return DefinitionFilter::Hidden;
  const auto p = static_cast<std::size_t>(position);
  if (position <= 0 || p > kHighestSystemPosition || record.SYSMASK.view()[p - 1] != '1') {
    return DefinitionFilter::OtherSystem;
  }
  return DefinitionFilter::Kept;
}

void TranslateMenuName(ItemRow& row, const MenuLanguageTable& language) {
  const std::optional<std::string> found = language.Value(row.ITEMNO.view());
  const LanguageValue value = found ? LanguageValue(*found) : LanguageValue(row.MENUNAME);
  if (value.blank() || value == row.MENUNAME) return;
  const std::string_view text = value.clip();
  const std::size_t bar = text.find('|');
  row.MENUNAME = bar == std::string_view::npos ? text : text.substr(bar + 1);
  if (row.MENUNAME.blank()) row.MENUNAME = row.MENUNAMEDEF;
}

LanguageChoice ChooseMenuLanguage(std::string_view dataPath, std::string_view userId) {
  LanguageChoice choice;
  std::string fileName(kLanguageFileDefault);
  if (const std::optional<std::string> iniPath = MenuIniPath(dataPath, userId)) {
    // Clamped, not wrapped: any number but 0 turns the translation on, so a
    // large one the user wrote must not wrap round to 0 and turn it off.
    choice.translate = korv::LeadingNumber<std::int16_t>(
        korv::IniFile::Read(*iniPath, kLanguageSection, kTranslateKey, kTranslateDefault),
        korv::OutOfRange::Clamp);
    fileName = korv::IniFile::Read(*iniPath, kLanguageSection, kLanguageFileKey, kLanguageFileDefault);
  }
  const std::optional<std::string> path = SystemFilePath(dataPath, fileName);
  // The path as the user is told of it, also when the name was refused.
  choice.path =
      path ? *path
           : std::string(korv::ClipRight(dataPath)) + std::string(kSystemFolder) + kPathSeparator + fileName;
  if (choice.translate != 0) {
    if (path) choice.table = MenuLanguageTable::Load(*path);
    if (!choice.table) {
      choice.translate = 0;
      choice.missingFile = true;
    }
  }
  return choice;
}

std::string MissingLanguageFileText(std::string_view path) {
  // The bar of the stored message starts its second line.
  return "Cannot find menu language file " + std::string(korv::ClipRight(path)) +
         "\nDefault english language will be used.";
}

void MenuManagerClass::OpenFiles() {
  GV::CHKOPEN.OPENFILE(qddf::SYSDEF(), "S", 0);
  GV::CHKOPEN.OPENFILE(qddf::SYSCONF(), "S", 0);
}

void MenuManagerClass::LoadMenuItems(korv::Window& frame, std::string_view typeCode,
                                     std::int32_t selectedCount, std::span<const std::int16_t> selected) {
  LoadedDefinitions loaded = LoadDefinitions(frame, typeCode, selectedCount, selected);
  // The tree is made from the local rows, which no other thread can see yet,
  // so its yields hold no lock of ITEMQ.
  TreeQueue tree = BuildMenuTree(
      loaded.items, [] { korv::Yield(); }, std::move(loaded.treeStorage));
  qCDebug(lcMenu, "menu of type %.*s loaded: %zu items, %zu rows of the tree", int(typeCode.size()),
          typeCode.data(), loaded.items.Records(), tree.Records());
  ITEMQ.Replace(std::move(loaded.items));
  PROGMENUTREEQ.Replace(std::move(tree));
  frame.SetStatusText(1, "");
  korv::Yield();
}

MenuManagerClass::LoadedDefinitions MenuManagerClass::LoadDefinitions(
    korv::Window& frame, std::string_view typeCode, std::int32_t selectedCount,
    std::span<const std::int16_t> selected) {
  // Emptied as Free would; a menu loaded again mostly has about the size it
  // had, so the rows' storage is kept for the new rows.
  ToolbarQueue toolbar = TOOLBARQ.Take();
  ItemQueue items = ITEMQ.Take();
  TreeQueue tree = PROGMENUTREEQ.Take();
  toolbar.Free();
  items.Free();
  tree.Free();

  const LanguageChoice language =
      ChooseMenuLanguage(GV::CSYSTEM.SysDataPath.str(), GV::CSYSTEM.SysUserId.str());
  if (language.missingFile) {
    korv::Message(MissingLanguageFileText(language.path), kLanguageMessageCaption,
                  korv::MessageIcon::Information, korv::BUTTON_OK);
  }

  const korv::FixedText<3> type(typeCode);
  std::optional<TemplateSwitches> templates;  // read with the first definition kept
  qddf::SysconfFile& sysconf = qddf::SYSCONF();
  LoadedItemNumbers loaded;
  ProgressLine status;
  std::int32_t records = 0;
  const std::size_t entries =
      selectedCount <= 0 ? 0
                         : std::min<std::size_t>(static_cast<std::size_t>(selectedCount), selected.size());
  // The whole load reads one state of the definitions and template switches,
  // so a change an administrator commits meanwhile is either all in the
  // menus or, until the next load, not at all. Ended before the tree is
  // built, so a writer waits for the scans only.
  std::optional<qddf::ConsistentRead> consistent(std::in_place);
  // Zone 1 names the last definition kept. The view sees it at each yield,
  // so it is put there then, and after the last one, instead of for each.
  std::string_view progress;
  // The first failure of the database: the load stops there, keeps what it
  // read and says that the menus are not complete.
  std::string failure;
  // OpenFiles leaves a file that could not be opened with the reason.
  if (!qddf::SYSDEF().IsOpen()) failure = FailureText(qddf::SYSDEF());
  if (failure.empty() && !sysconf.IsOpen()) failure = FailureText(sysconf);
  for (std::size_t i = 0; i < entries && failure.empty(); ++i) {
    const std::int16_t position = selected[i];
    if (position <= 0) continue;
    sysconf.REC.TYPE = type;
    sysconf.REC.SORTDESC.clear();
    if (sysconf.Set(qddf::SYSCONF_DK_TYPEDESC) != qddf::kOk) {
      failure = FailureText(sysconf);
      break;
    }
    std::int32_t read = qddf::kOk;
    while ((read = sysconf.Next()) == qddf::kOk && sysconf.REC.TYPE == type) {
      const qddf::SYSCONF_RECORD& record = sysconf.REC;
      ++records;
      if (records % kYieldEveryRecords == 0) {
        if (!progress.empty()) frame.SetStatusText(1, std::exchange(progress, {}));
        korv::Yield();
      }

      // A function can be put on a toolbar whether or not its menu entry shows.
      if (const auto flag = record.TOOLBAR.Scaled(); flag.ok() && flag.value == kToolbarFlagOn) {
        toolbar.Add(ToolbarRowFor(record));
      }
      if (FilterDefinition(record, position) != DefinitionFilter::Kept) continue;
      // The first definition read for an item number wins.
      const std::string_view name = record.NAME.clip();
      ItemRow row = ItemRowFor(record, name);
      if (!loaded.IsNew(row.ITEMNO, items)) continue;
      if (language.translate != 0) TranslateMenuName(row, *language.table);
      if (!templates) templates.emplace(consistent && consistent->Held());
      row.ACTIVATE = templates->ActivationFor(record.PROGID);
      items.Add(row);
      progress = status.Make(kLoadingMenuItem, static_cast<std::size_t>(records), name);
    }
    if (failure.empty() && read != qddf::kOk && read != qddf::kEndOfFile) failure = FailureText(sysconf);
  }
  if (!progress.empty()) frame.SetStatusText(1, progress);
  consistent.reset();
  if (!failure.empty()) {
    korv::Message(korv::Tr("MenuLoader", kMenusIncompleteText) + failure, kMenusIncompleteCaption,
                  korv::MessageIcon::Error, korv::BUTTON_OK);
  }
  // Kept in order by a stable sort, which leaves rows of equal keys in the
  // order they were read, as inserting each in place would.
  toolbar.Sort(&ToolbarRow::MENUNAME);
  // Definitions are often read in the order of their item numbers already;
  // a stable sort would then leave every row where it is, so it is left out.
  if (!loaded.Ascending()) items.Sort(&ItemRow::ITEMNO);
  TOOLBARQ.Replace(std::move(toolbar));
  return {std::move(items), std::move(tree)};
}

}  // namespace menu
