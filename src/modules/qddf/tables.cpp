// The three files' tables. Offsets and widths come from the record structs
// themselves, so a field cannot be stored from the wrong bytes.
#include <cstddef>

#include "modules/qddf/table_p.h"

namespace qddf {

// Describes three record structs as data, so that a record buffer can be matched to an SQL table
// without code written for each file. Each table lists its columns with byte offset, width and
// kind, then its keys. A key names its fields by position in the column list, counted from 0, so
// inserting or moving a column shifts what the keys point at. The numbers noted beside some
// columns are the positions the keys use, and must be kept in step.
#define QDDF_TEXT(Record, field, column) \
  ColumnInfo { column, offsetof(Record, field), sizeof(Record::field), ColumnKind::kText }
// The width follows the field, but the kind is given by hand and has to agree with the field's
// type.
#define QDDF_NUMBER(Record, field, column, kind) \
  ColumnInfo { column, offsetof(Record, field), sizeof(Record::field), kind }
// The number of places is taken from the field's own type, so a change of scale in the record
// carries over here. Columns made by the other macros keep 0 places.
#define QDDF_DECIMAL(Record, field, column)                                       \
  ColumnInfo {                                                                    \
    column, offsetof(Record, field), sizeof(Record::field), ColumnKind::kDecimal, \
        decltype(Record::field)::kPlaces                                          \
  }

// The key {1, 3} is type followed by sortdesc; not being unique, it lets entries share both
// values.
const TableInfo kSysconfTable{
    FileId::SYSCONF,
    "SYSCONF",
    "sysconf",
    sizeof(SYSCONF_RECORD),
    {
        QDDF_TEXT(SYSCONF_RECORD, OID, "oid"),
        QDDF_TEXT(SYSCONF_RECORD, TYPE, "type"),  // 1
        QDDF_TEXT(SYSCONF_RECORD, PROGID, "progid"),
        QDDF_TEXT(SYSCONF_RECORD, SORTDESC, "sortdesc"),  // 3
        QDDF_TEXT(SYSCONF_RECORD, NAME, "name"),
        QDDF_TEXT(SYSCONF_RECORD, SYSMASK, "sysmask"),
        QDDF_TEXT(SYSCONF_RECORD, ICONFILE, "iconfile"),
        QDDF_TEXT(SYSCONF_RECORD, DLLNAME, "dllname"),
        QDDF_TEXT(SYSCONF_RECORD, PARENTID, "parentid"),
        QDDF_NUMBER(SYSCONF_RECORD, MENUTYPE, "menutype", ColumnKind::kUInt8),
        QDDF_NUMBER(SYSCONF_RECORD, HIDDEN, "hidden", ColumnKind::kInt16),
        QDDF_NUMBER(SYSCONF_RECORD, ITEMPOS, "itempos", ColumnKind::kInt32),
        QDDF_NUMBER(SYSCONF_RECORD, FUNCNO, "funcno", ColumnKind::kInt32),
        QDDF_NUMBER(SYSCONF_RECORD, DLLPROCNO, "dllprocno", ColumnKind::kInt32),
        QDDF_DECIMAL(SYSCONF_RECORD, KV_BASIC, "kv_basic"),
        QDDF_DECIMAL(SYSCONF_RECORD, KV_PERSONAL, "kv_personal"),
        QDDF_DECIMAL(SYSCONF_RECORD, ICONNO, "iconno"),
        QDDF_DECIMAL(SYSCONF_RECORD, TOOLBAR, "toolbar"),
        QDDF_DECIMAL(SYSCONF_RECORD, DEFSETUP, "defsetup"),
    },
    {
        KeyInfo{"SYSCONF:DK_TYPEDESC", {1, 3}, false},
    },
};

// Two keys start with type: {1, 2} adds code and allows one record per pair, while {1, 3} adds
// desc and allows duplicates.
const TableInfo kSysdefTable{
    FileId::SYSDEF,
    "SYSDEF",
    "sysdef",
    sizeof(SYSDEF_RECORD),
    {
        QDDF_TEXT(SYSDEF_RECORD, OID, "oid"),
        QDDF_TEXT(SYSDEF_RECORD, TYPE, "type"),      // 1
        QDDF_TEXT(SYSDEF_RECORD, CODE, "code"),      // 2
        QDDF_TEXT(SYSDEF_RECORD, DESC, "\"desc\""),  // 3
        QDDF_TEXT(SYSDEF_RECORD, ICON, "icon"),
        QDDF_TEXT(SYSDEF_RECORD, NAME, "name"),
        QDDF_TEXT(SYSDEF_RECORD, TEXT, "text"),
        QDDF_NUMBER(SYSDEF_RECORD, SEQ, "seq", ColumnKind::kInt16),
        QDDF_DECIMAL(SYSDEF_RECORD, VALUE, "value"),
    },
    {
        KeyInfo{"SYSDEF:PK_TYPE1", {1, 2}, true},
        KeyInfo{"SYSDEF:DK_TYPEDESC", {1, 3}, false},
    },
};

// The key {0} is com_code alone, so a company code occurs once.
const TableInfo kUserComTable{
    FileId::USER_COM,
    "USER_COM",
    "user_com",
    sizeof(USER_COM_RECORD),
    {
        QDDF_TEXT(USER_COM_RECORD, COM_CODE, "com_code"),  // 0
        QDDF_TEXT(USER_COM_RECORD, COM_NAME, "com_name"),
    },
    {
        KeyInfo{"UCO:PK_COMPANY", {0}, true},
    },
};

}  // namespace qddf
