// The four row layouts of MenuManager's queues: the loaded menu definitions
// (ItemRow, ITEMQ), the same definitions as an indented tree (TreeRow,
// PROGMENUTREEQ), the toolbar and shortcut entries (ToolbarRow, TOOLBARQ and
// the user queues) and the security tree (SecurityRow, created but never
// filled by the launcher).
//
// Rows are packed, fields in their documented order and widths, so that a
// row's bytes are the same wherever it is copied to. Numeric fields are not
// naturally aligned: read and write them by value, and sort or search on them
// through a lambda, never through a member pointer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/core/compact_queue.h"
#include "platform/core/fixed_text.h"
#include "platform/core/queue.h"
#include "platform/core/record_layout.h"

namespace menu {

using korv::FixedText;

// MENUTYPE values.
inline constexpr std::uint8_t kMenuTypeMenu = 1;
inline constexpr std::uint8_t kMenuTypeItem = 2;
inline constexpr std::uint8_t kMenuTypeSeparator = 3;
inline constexpr std::uint8_t kMenuTypeCut = 20;
inline constexpr std::uint8_t kMenuTypeCopy = 21;
inline constexpr std::uint8_t kMenuTypePaste = 22;
inline constexpr std::uint8_t kMenuTypeTile = 25;
inline constexpr std::uint8_t kMenuTypeCascade = 26;
inline constexpr std::uint8_t kMenuTypeArrangeIcons = 27;

// The parent item number of a top-level menu.
inline constexpr const char* kTopLevelParent = "1";

#pragma pack(push, 1)

struct ItemRow {
  std::uint8_t MENUTYPE = 0;
  std::int32_t ITEMFEQ = 0;  // control made for the row; 0 while none
  FixedText<20> ITEMNO;      // unique within ITEMQ
  std::int32_t ITEMPOS = 0;
  std::int32_t PARENTFEQ = 0;
  FixedText<60> MENUNAME;          // shown text, translated, "&" marks kept
  FixedText<40> MENUNAMEDEF;       // the definition's own name
  FixedText<20> UPPERLEVELMENUID;  // parent item number; "1" top level
  std::int32_t FUNCNO = 0;
  FixedText<20> DLLNAME;
  std::int32_t DLLPROCNO = 0;
  FixedText<40> DLLPROCPARAM1;
  FixedText<40> DLLPROCPARAM2;
  FixedText<40> DLLPROCPARAM3;
  std::uint8_t KV_BASIC = 0;
  std::uint8_t KV_PERSONAL = 0;
  std::uint8_t ACTIVATE = 0;  // 0: no menu entry is made for the row
};

struct TreeRow {
  FixedText<50> DISPLAY_LINE;  // MENUNAME without its accelerator marks
  std::int32_t COLORNFG = 0;   // 0x00BBGGRR
  std::int32_t COLORNBG = 0;
  std::int32_t COLORSFG = 0;
  std::int32_t COLORSBG = 0;
  std::int16_t ICON = 0;
  std::int32_t TREELEVEL = 0;  // 1 for a top-level menu
  std::uint8_t MENUTYPE = 0;
  FixedText<20> ITEMNO;
  FixedText<40> MENUNAME;
  FixedText<20> UPPERLEVELMENUID;
  std::int32_t FUNCNO = 0;
  FixedText<20> DLLNAME;
  std::int32_t DLLPROCNO = 0;
  FixedText<40> DLLPROCPARAM1;
  FixedText<40> DLLPROCPARAM2;
  FixedText<40> DLLPROCPARAM3;
  std::uint8_t KV_BASIC = 0;
  std::uint8_t KV_PERSONAL = 0;
};

struct ToolbarRow {
  FixedText<40> MENUNAME;
  std::int32_t ICONNO = 0;
  FixedText<255> ICONNAME;  // "~name": an icon of the program's own resources
  FixedText<1000> MENUDESC;
  FixedText<15> PROGID;
  FixedText<255> PROGEXE;      // module name, or the external program
  FixedText<20> PROGEXEPARAM;  // procedure number as decimal text
  std::int16_t DEFSETUP = 0;   // 1: on the default toolbar
  std::int32_t BTNFEQ = 0;
  std::int16_t SORTSEQ = 0;
  FixedText<33> OID;
};

struct SecurityRow {
  FixedText<50> DISPLAY_LINE;
  std::int32_t COLORNFG = 0;
  std::int32_t COLORNBG = 0;
  std::int32_t COLORSFG = 0;
  std::int32_t COLORSBG = 0;
  std::int16_t ICON = 0;
  std::int32_t TREELEVEL = 0;
  std::int32_t FUNCNO = 0;
  FixedText<40> FUNCNAME;
  FixedText<3> ALLOW;
  FixedText<16> LEVEL;
  FixedText<16> NEXTLVL;
  FixedText<32> OID;
};

#pragma pack(pop)

KORV_CHECK_SIZE(ItemRow, 304);
KORV_CHECK_FIELD(ItemRow, ITEMNO, 5, 20);
KORV_CHECK_FIELD(ItemRow, MENUNAME, 33, 60);
KORV_CHECK_FIELD(ItemRow, ACTIVATE, 303, 1);
KORV_CHECK_SIZE(TreeRow, 303);
KORV_CHECK_FIELD(TreeRow, TREELEVEL, 68, 4);
KORV_CHECK_FIELD(TreeRow, MENUNAME, 93, 40);
KORV_CHECK_SIZE(ToolbarRow, 1630);
KORV_CHECK_FIELD(ToolbarRow, PROGID, 1299, 15);
KORV_CHECK_FIELD(ToolbarRow, OID, 1597, 33);
KORV_CHECK_SIZE(SecurityRow, 183);

// The text fields of the rows that ITEMQ and PROGMENUTREEQ keep compactly.
constexpr std::array<korv::TextField, 8> TextFieldsOf(const ItemRow*) {
  return {KORV_TEXT_FIELD(ItemRow, ITEMNO),        KORV_TEXT_FIELD(ItemRow, MENUNAME),
          KORV_TEXT_FIELD(ItemRow, MENUNAMEDEF),   KORV_TEXT_FIELD(ItemRow, UPPERLEVELMENUID),
          KORV_TEXT_FIELD(ItemRow, DLLNAME),       KORV_TEXT_FIELD(ItemRow, DLLPROCPARAM1),
          KORV_TEXT_FIELD(ItemRow, DLLPROCPARAM2), KORV_TEXT_FIELD(ItemRow, DLLPROCPARAM3)};
}
constexpr std::array<korv::TextField, 8> TextFieldsOf(const TreeRow*) {
  return {KORV_TEXT_FIELD(TreeRow, DISPLAY_LINE),  KORV_TEXT_FIELD(TreeRow, ITEMNO),
          KORV_TEXT_FIELD(TreeRow, MENUNAME),      KORV_TEXT_FIELD(TreeRow, UPPERLEVELMENUID),
          KORV_TEXT_FIELD(TreeRow, DLLNAME),       KORV_TEXT_FIELD(TreeRow, DLLPROCPARAM1),
          KORV_TEXT_FIELD(TreeRow, DLLPROCPARAM2), KORV_TEXT_FIELD(TreeRow, DLLPROCPARAM3)};
}

// The queues of the rows. ITEMQ and PROGMENUTREEQ hold a row for every menu
// definition, tens of thousands of them, mostly blank padding: they keep
// their rows compactly and hand out copies. The toolbar and security queues
// hold few rows and keep them as they are.
using ItemQueue = korv::CompactQueue<ItemRow>;
using TreeQueue = korv::CompactQueue<TreeRow>;
using ToolbarQueue = korv::Queue<ToolbarRow>;
using SecurityQueue = korv::Queue<SecurityRow>;

// Copies the twelve fields both rows have, texts cut or padded to the tree
// row's widths (MENUNAME keeps its first 40 characters). The tree's own
// fields (display line, colours, icon, level) are left as they are.
inline void CopyCommonFields(const ItemRow& item, TreeRow& tree) {
  tree.MENUTYPE = item.MENUTYPE;
  tree.ITEMNO = item.ITEMNO;
  tree.MENUNAME = item.MENUNAME;
  tree.UPPERLEVELMENUID = item.UPPERLEVELMENUID;
  tree.FUNCNO = item.FUNCNO;
  tree.DLLNAME = item.DLLNAME;
  tree.DLLPROCNO = item.DLLPROCNO;
  tree.DLLPROCPARAM1 = item.DLLPROCPARAM1;
  tree.DLLPROCPARAM2 = item.DLLPROCPARAM2;
  tree.DLLPROCPARAM3 = item.DLLPROCPARAM3;
  tree.KV_BASIC = item.KV_BASIC;
  tree.KV_PERSONAL = item.KV_PERSONAL;
}

}  // namespace menu
