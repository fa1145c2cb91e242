/*
 * Switches the launcher's texts to the desktop's language or to the one named in a user's ini
 * file.
 */
#include "app/language.h"

#include "menu/menu_paths.h"
#include "platform/core/text.h"
#include "platform/runtime/ini_file.h"
#include "platform/runtime/translation.h"

namespace app {
namespace {

constexpr const char* kLanguageSection = "Language";
constexpr const char* kLauncherKey = "Launcher";

}  // namespace

void UseDesktopLanguage() { korv::UseLanguage(korv::DesktopLanguage()); }

// Without an ini path, or with a blank value, the language already in use stays.
void UseUserLanguage(std::string_view dataPath, std::string_view userId) {
  const std::optional<std::string> ini = menu::MenuIniPath(dataPath, userId);
  if (!ini) return;
  const std::string language(korv::ClipRight(korv::IniFile::Read(*ini, kLanguageSection, kLauncherKey)));
  if (!language.empty()) korv::UseLanguage(language);
}

}  // namespace app
