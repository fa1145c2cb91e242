// The record buffers of the data module's files, byte for byte as the
// launcher and the application modules exchange them. Every field the
// modules read sits at a fixed offset with a fixed width; those are checked
// below at compile time. The FILLER fields are bytes no module reads; they
// stay blank and are not stored.
//
// Text fields are blank-padded FixedText, integers little-endian (the
// platforms we build for), decimals packed BCD of the stated width and places.
#pragma once

#include <bit>
#include <cstdint>

#include "platform/core/fixed_text.h"
#include "platform/core/packed_decimal.h"
#include "platform/core/record_layout.h"

namespace qddf {

static_assert(std::endian::native == std::endian::little, "record integers are little-endian");

#pragma pack(push, 1)

// A menu (or toolbar function) definition. Key SYSCONF:DK_TYPEDESC is
// (TYPE, SORTDESC), not unique.
struct SYSCONF_RECORD {
  korv::FixedText<32> OID;       // object id of the definition
  korv::FixedText<3> TYPE;       // definition type, "SM1" for menus
  korv::FixedText<40> PROGID;    // item number, e.g. "001000"
  korv::FixedText<40> SORTDESC;  // orders the definitions of one type
  korv::FixedText<255> NAME;     // menu text with "&" accelerator marks
  korv::FixedText<40> SYSMASK;   // character n is "1" for system position n
  korv::FixedText<40> ICONFILE;  // icon file name
  korv::FixedText<20> DLLNAME;   // module that runs the function
  korv::FixedText<20> PARENTID;  // parent item number, "1" for a top-level menu
  korv::FixedText<3000> FILLER1;
  std::uint8_t MENUTYPE;                  // kind of menu entry
  std::int16_t HIDDEN;                    // 1 keeps the definition out of the menus
  std::int32_t ITEMPOS;                   // position within the parent menu
  std::int32_t FUNCNO;                    // function number
  std::int32_t DLLPROCNO;                 // procedure number within the module
  korv::PackedDecimal<6, 2> KV_BASIC;     // basic-configuration flag
  korv::PackedDecimal<6, 2> KV_PERSONAL;  // personal-configuration flag
  korv::PackedDecimal<6, 2> ICONNO;       // icon number
  korv::PackedDecimal<7, 4> TOOLBAR;      // 1 lists the function on the toolbar list
  korv::PackedDecimal<7, 2> DEFSETUP;     // default-toolbar flag
};

// Per-user and per-item definitions. Keys SYSDEF:PK_TYPE1 (TYPE, CODE),
// unique, and SYSDEF:DK_TYPEDESC (TYPE, DESC), not unique.
struct SYSDEF_RECORD {
  korv::FixedText<32> OID;    // object id of the record
  korv::FixedText<3> TYPE;    // "KV2", "KV3", "KV4", "TPL", ...
  korv::FixedText<15> CODE;   // user id or program id, by type
  korv::FixedText<40> DESC;   // description; the user id for "KV4"
  korv::FixedText<255> ICON;  // icon of a button
  korv::FixedText<40> NAME;   // name of an external program
  korv::FixedText<80> FILLER1;
  korv::FixedText<1000> TEXT;  // program-id list, or what to open
  korv::FixedText<2001> FILLER2;
  std::int16_t SEQ;  // position of a button
  korv::FixedText<44> FILLER3;
  korv::PackedDecimal<8, 4> VALUE;  // activation flag and other numbers
};

// One record per company. Key UCO:PK_COMPANY (COM_CODE), unique.
struct USER_COM_RECORD {
  korv::FixedText<8> COM_CODE;  // company code
  korv::FixedText<32> FILLER1;
  korv::FixedText<80> COM_NAME;  // company name
};

#pragma pack(pop)

KORV_CHECK_SIZE(SYSCONF_RECORD, 3537);
KORV_CHECK_FIELD(SYSCONF_RECORD, TYPE, 32, 3);
KORV_CHECK_FIELD(SYSCONF_RECORD, PROGID, 35, 40);
KORV_CHECK_FIELD(SYSCONF_RECORD, SORTDESC, 75, 40);
KORV_CHECK_FIELD(SYSCONF_RECORD, NAME, 115, 255);
KORV_CHECK_FIELD(SYSCONF_RECORD, SYSMASK, 370, 40);
KORV_CHECK_FIELD(SYSCONF_RECORD, ICONFILE, 410, 40);
KORV_CHECK_FIELD(SYSCONF_RECORD, DLLNAME, 450, 20);
KORV_CHECK_FIELD(SYSCONF_RECORD, PARENTID, 470, 20);
KORV_CHECK_FIELD(SYSCONF_RECORD, MENUTYPE, 3490, 1);
KORV_CHECK_FIELD(SYSCONF_RECORD, HIDDEN, 3491, 2);
KORV_CHECK_FIELD(SYSCONF_RECORD, ITEMPOS, 3493, 4);
KORV_CHECK_FIELD(SYSCONF_RECORD, FUNCNO, 3497, 4);
KORV_CHECK_FIELD(SYSCONF_RECORD, DLLPROCNO, 3501, 4);
KORV_CHECK_FIELD(SYSCONF_RECORD, KV_BASIC, 3505, 6);
KORV_CHECK_FIELD(SYSCONF_RECORD, KV_PERSONAL, 3511, 6);
KORV_CHECK_FIELD(SYSCONF_RECORD, ICONNO, 3517, 6);
KORV_CHECK_FIELD(SYSCONF_RECORD, TOOLBAR, 3523, 7);
KORV_CHECK_FIELD(SYSCONF_RECORD, DEFSETUP, 3530, 7);

KORV_CHECK_SIZE(SYSDEF_RECORD, 3520);
KORV_CHECK_FIELD(SYSDEF_RECORD, OID, 0, 32);
KORV_CHECK_FIELD(SYSDEF_RECORD, TYPE, 32, 3);
KORV_CHECK_FIELD(SYSDEF_RECORD, CODE, 35, 15);
KORV_CHECK_FIELD(SYSDEF_RECORD, DESC, 50, 40);
KORV_CHECK_FIELD(SYSDEF_RECORD, ICON, 90, 255);
KORV_CHECK_FIELD(SYSDEF_RECORD, NAME, 345, 40);
KORV_CHECK_FIELD(SYSDEF_RECORD, TEXT, 465, 1000);
KORV_CHECK_FIELD(SYSDEF_RECORD, SEQ, 3466, 2);
KORV_CHECK_FIELD(SYSDEF_RECORD, VALUE, 3512, 8);

KORV_CHECK_SIZE(USER_COM_RECORD, 120);
KORV_CHECK_FIELD(USER_COM_RECORD, COM_CODE, 0, 8);
KORV_CHECK_FIELD(USER_COM_RECORD, COM_NAME, 40, 80);

}  // namespace qddf
