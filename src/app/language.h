// Which language the launcher's own texts are in: the desktop's, until a
// user logs in whose menu settings name another, for as long as their main
// window is open:
//
//   <data>/system/<USER>.ini   [Language]  Launcher=de
//
// (the section that also holds the user's menu language file). Launcher=
// left out or empty follows the desktop; "en" is English.
#pragma once

#include <string>
#include <string_view>

namespace app {

// After a log-in: the user's own choice, when they made one.
void UseUserLanguage(std::string_view dataPath, std::string_view userId);
// Back to the desktop's language, for the next log-in.
void UseDesktopLanguage();

}  // namespace app
