// The toolbar loaders of MenuManager: the user's toolbar list ("KV2"), the
// user's shortcut list ("KV3") and the user's external programs ("KV4"),
// read from SYSDEF into USERTOOLBARQ, USERSHORTCUTQ and USEREXTPRGTBQ.
//
// A "KV2" or "KV3" record holds a list of program ids in its TEXT: 60 slots
// of 15 characters (PROGIDARRAY over PROGIDSTR); the slot number is the
// entry's place on the toolbar or in the list. The last 100 characters of
// TEXT belong to no slot.
//
// Each loader gathers its rows in a local queue and hands them over in one
// step, so a toolbar window reading its queue on another thread sees the old
// rows or the new ones, never half a list. The program ids are matched in one
// pass over TOOLBARQ or PROGMENUTREEQ that notes the first row of each id the
// list names, which gives the same rows as searching the queue from its first
// row for every slot.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "menu/menu_manager.h"
#include "modules/qddf/file.h"
#include "modules/qddf/gv.h"

namespace menu {
namespace {

constexpr std::size_t kSlots = 60;
constexpr std::int16_t kOnDefaultToolbar = 1;

using ProgramId = FixedText<15>;

// One filled slot of a program-id list.
struct Slot {
  std::int16_t number;  // 1..60
  ProgramId id;
};

std::int16_t SortSeqOf(const ToolbarRow& row) { return row.SORTSEQ; }

// Opens SYSDEF for the calling thread if need be. When that fails the read
// after it fails too, which the loaders treat as a missing record.
qddf::SysdefFile& OpenSysdef() {
  qddf::SysdefFile& sysdef = qddf::SYSDEF();
  GV::CHKOPEN.OPENFILE(sysdef, "S", 0);
  return sysdef;
}

// Reads the user's record of `typeCode` by SYSDEF:PK_TYPE1 and returns the
// filled slots of its program-id list, in slot order; none when there is no
// record or it cannot be read. The list passes through PROGIDSTR, which keeps
// the last list read.
std::vector<Slot> ReadProgramIdList(MenuManagerClass& manager, const FixedText<15>& userId,
                                    const FixedText<3>& typeCode) {
  qddf::SysdefFile& sysdef = OpenSysdef();
  sysdef.REC.TYPE = typeCode;
  sysdef.REC.CODE = userId;
  if (sysdef.Get(qddf::SYSDEF_PK_TYPE1) != qddf::kOk) return {};

  std::vector<Slot> slots;
  std::lock_guard scratch(manager.ScratchMutex);
  manager.PROGIDSTR = sysdef.REC.TEXT;
  for (std::size_t n = 1; n <= kSlots; ++n) {
    const ProgramId id = manager.PROGIDARRAY[n];
    if (!id.blank()) slots.push_back({static_cast<std::int16_t>(n), id});
  }
  return slots;
}

// For each id the slots name, the position of the first row of `queue` whose
// `key` equals it (trailing blanks ignored, otherwise exact); ids without a
// row are absent.
template <typename Queue, typename Key>
std::unordered_map<std::string, std::size_t> FirstRowsOf(const Queue& queue, Key key,
                                                         const std::vector<Slot>& slots) {
  std::unordered_map<std::string, std::size_t> wanted;
  for (const Slot& slot : slots) wanted.emplace(std::string(slot.id.clip()), korv::kNoPosition);
  std::size_t unresolved = wanted.size();
  std::size_t position = 0;
  for (const auto& row : queue) {
    if (unresolved == 0) break;
    ++position;
    const auto found = wanted.find(std::string(key(row).clip()));
    if (found != wanted.end() && found->second == korv::kNoPosition) {
      found->second = position;
      --unresolved;
    }
  }
  std::erase_if(wanted, [](const auto& entry) { return entry.second == korv::kNoPosition; });
  return wanted;
}

}  // namespace

void MenuManagerClass::LoadUserToolbar(const FixedText<15>& userId, const FixedText<3>& typeCode) {
  const std::vector<Slot> slots = ReadProgramIdList(*this, userId, typeCode);
  ToolbarQueue rows;
  TOOLBARQ.Read([&](const ToolbarQueue& toolbar) {
    const auto first = FirstRowsOf(
        toolbar, [](const ToolbarRow& row) -> const FixedText<15>& { return row.PROGID; }, slots);
    for (const Slot& slot : slots) {
      const auto found = first.find(std::string(slot.id.clip()));
      if (found == first.end()) continue;
      const ToolbarRow& function = toolbar.Get(found->second);
      ToolbarRow row;
      row.MENUNAME = function.MENUNAME;
      row.ICONNO = function.ICONNO;
      row.ICONNAME = function.ICONNAME;
      row.MENUDESC = function.MENUDESC;
      row.PROGEXE = function.PROGEXE;
      row.PROGEXEPARAM = function.PROGEXEPARAM;
      row.DEFSETUP = function.DEFSETUP;
      row.PROGID = slot.id;
      row.SORTSEQ = slot.number;
      rows.Add(row, &SortSeqOf);
    }
    // Nothing of the user's list is on the toolbar list: the user gets the
    // default toolbar, each function numbered by its place in the list.
    if (rows.Records() == 0) {
      std::int16_t position = 0;
      for (const ToolbarRow& function : toolbar) {
        ++position;
        if (function.DEFSETUP != kOnDefaultToolbar) continue;
        ToolbarRow row = function;
        row.SORTSEQ = position;
        rows.Add(row, &SortSeqOf);
      }
    }
  });
  USERTOOLBARQ.Replace(std::move(rows));
}

void MenuManagerClass::LoadUserShortcuts(const FixedText<15>& userId, const FixedText<3>& typeCode) {
  const std::vector<Slot> slots = ReadProgramIdList(*this, userId, typeCode);
  ToolbarQueue rows;
  PROGMENUTREEQ.Read([&](const TreeQueue& tree) {
    const auto first = FirstRowsOf(
        tree, [](const TreeRow& row) -> const FixedText<20>& { return row.ITEMNO; }, slots);
    for (const Slot& slot : slots) {
      const auto found = first.find(std::string(slot.id.clip()));
      if (found == first.end()) continue;
      const TreeRow program = tree.Get(found->second);
      ToolbarRow row;
      row.PROGID = program.ITEMNO;
      row.SORTSEQ = slot.number;
      row.MENUNAME = program.DISPLAY_LINE;
      row.PROGEXE = program.DLLNAME;
      row.PROGEXEPARAM = std::to_string(program.DLLPROCNO);
      rows.Add(row, &SortSeqOf);
    }
  });
  USERSHORTCUTQ.Replace(std::move(rows));
}

void MenuManagerClass::LoadExtProgToolbar(const FixedText<15>& userId, const FixedText<3>& typeCode) {
  qddf::SysdefFile& sysdef = OpenSysdef();
  ToolbarQueue rows;
  const FixedText<40> owner = userId;
  sysdef.REC.TYPE = typeCode;
  sysdef.REC.DESC = owner;
  // The user's programs as they stood at one moment; on a database server
  // the scan then costs one query per batch instead of a check per record.
  const qddf::ConsistentRead consistent;
  if (sysdef.Set(qddf::SYSDEF_DK_TYPEDESC) == qddf::kOk) {
    // The user's records stand together in key order; the first record of
    // another type or another user ends them. CODE is unique within a type,
    // so a record that comes round again means the file has lost its place
    // (a DESC stored with trailing blanks does that to the data module's
    // scan); the scan ends there instead of reading that record for ever.
    std::unordered_set<std::string> codesRead;
    while (sysdef.Next() == qddf::kOk) {
      const qddf::SYSDEF_RECORD& record = sysdef.REC;
      if (!(record.TYPE == typeCode) || !(record.DESC == owner)) break;
      if (!codesRead.insert(std::string(record.CODE.view())).second) break;
      ToolbarRow row;
      row.OID = record.OID;
      row.ICONNAME = record.ICON;
      row.MENUNAME = record.NAME;
      row.PROGEXE = record.TEXT;
      row.SORTSEQ = record.SEQ;
      row.ICONNO = static_cast<std::int32_t>(record.SEQ);
      rows.Add(row, &SortSeqOf);
    }
  }
  USEREXTPRGTBQ.Replace(std::move(rows));
}

}  // namespace menu
