// The steps of the menu definition loader that stand on their own: choosing
// the menu language for the user, translating one definition's name, and
// reading a whole number from a settings value. MenuManager's LoadMenuItems
// (menu_loader.cpp) puts them together.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "menu/menu_language_file.h"
#include "menu/menu_rows.h"
#include "platform/runtime/translation.h"

namespace qddf {
struct SYSCONF_RECORD;
}

namespace menu {

inline constexpr const char* kLanguageMessageCaption = "Information Window";
// Said when the database fails during a menu load; the failure follows.
inline constexpr const char* kMenusIncompleteText =
    KORV_TR_NOOP("MenuLoader", "Not every menu entry could be read from the database. ");
inline constexpr const char* kMenusIncompleteCaption = "Korvalin";

struct LanguageChoice {
  std::int16_t translate = 0;              // not 0: the names are translated
  std::string path;                        // the language file, as shown to the user
  std::optional<MenuLanguageTable> table;  // loaded when translate is not 0
  bool missingFile = false;                // translation was asked for, but the file is not there
};

// Reads the user's menu settings ("Language": "Menu" and "MenuLanguageFile")
// from the system folder under `dataPath` and loads the language file when
// translation is on. Without a usable user id the defaults apply: no
// translation.
LanguageChoice ChooseMenuLanguage(std::string_view dataPath, std::string_view userId);

// Whether LoadMenuItems keeps a definition for system position `position`
// (1 and up): not when it is hidden, nor when its system mask has no "1" at
// that position (positions above 40 keep nothing). Its toolbar flag counts
// either way.
enum class DefinitionFilter { Kept, Hidden, OtherSystem };
DefinitionFilter FilterDefinition(const qddf::SYSCONF_RECORD& record, std::int16_t position);

// The text of the message for a missing language file.
std::string MissingLanguageFileText(std::string_view path);

// Replaces the row's MENUNAME by its translation: the part of the language
// value after the first "|" (all of it without one); the definition's own
// name when that part is empty. A missing, blank or unchanged value leaves
// the name as it is.
void TranslateMenuName(ItemRow& row, const MenuLanguageTable& language);

}  // namespace menu
