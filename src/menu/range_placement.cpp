// ParentMenuFor: the anchor menu a program id belongs under by its number
// range, for entries whose parent is not among the loaded definitions.
#include <array>

#include "menu/menu_manager.h"
#include "platform/core/text.h"

namespace menu {
namespace {

struct Range {
  const char* from;
  const char* to;
  std::int32_t MenuManagerClass::*anchor;  // nullptr: no anchor, the menu bar
};

// Tried in this order; the first range that holds the program id decides.
const std::array<Range, 15> kRanges = {{
    {"001000", "001499", &MenuManagerClass::FILEMENUFEQ},
    {"002000", "002499", &MenuManagerClass::EDITMENUFEQ},
    {"002500", "002999", &MenuManagerClass::INQUIRYMENUFEQ},
    {"003000", "003499", &MenuManagerClass::MAINTENANCEMENUFEQ},
    {"004000", "004999", &MenuManagerClass::TASKSMENUFEQ},
    {"005000", "005499", &MenuManagerClass::TASKSPURCHASEMENUFEQ},
    {"005500", "005999", nullptr},
    {"020000", "023999", &MenuManagerClass::REPORTSMENUFEQ},
    {"040000", "040999", &MenuManagerClass::OPTIONSMENUFEQ},
    {"101000", "101999", &MenuManagerClass::KV_FILEMENUFEQ},
    {"102000", "102999", &MenuManagerClass::KV_EDITMENUFEQ},
    {"103000", "105999", &MenuManagerClass::KV_TASKSMENUFEQ},
    {"106000", "106999", &MenuManagerClass::KV_VIEWMENUFEQ},
    {"107000", "107999", &MenuManagerClass::KV_REPORTSMENUFEQ},
    {"108000", "108999", &MenuManagerClass::KV_TOOLSMENUFEQ},
}};

}  // namespace

std::int32_t MenuManagerClass::ParentMenuFor(std::string_view itemNo) const {
  // Compared as blank-padded text, bounds included.
  for (const Range& range : kRanges) {
    if (korv::ComparePadded(itemNo, range.from) >= 0 && korv::ComparePadded(itemNo, range.to) <= 0) {
      return range.anchor == nullptr ? 0 : this->*range.anchor;
    }
  }
  return 0;
}

}  // namespace menu
