// The per-user registry store: the launcher's preferences kept under
// Windows-style key paths such as
//   Software\Vrim Software\Korvalin\UserPreference
// with named text values. Only the current user's root is ever used.
//
// Where the values live:
//  - Windows: the real registry, HKEY_CURRENT_USER\<key path>, as REG_SZ.
//  - Elsewhere: one settings file per product. A key path
//      Software\<Organisation>\<Application>\<Sub>\<Keys>
//    is stored in
//      $XDG_CONFIG_HOME/<Organisation>/<Application>.conf
//    ($XDG_CONFIG_HOME defaults to ~/.config), with <Sub>\<Keys> as the
//    QSettings group the values sit in. In the file the first sub key is the
//    section and deeper ones lead the entry's name, so the value LastUser of
//    Software\Vrim Software\Korvalin\UserPreference is
//      ~/.config/Vrim Software/Korvalin.conf:  [UserPreference] LastUser=...
//    and the value Server of ...\Korvalin\Modules\Mail is
//      [Modules] Mail\Server=...
// The first component must be "Software" and there must be an organisation
// and an application after it; '/' may appear in no component or value name,
// and '\' in no value name, since the store uses both as separators.
//
// Names are case-insensitive everywhere, as on Windows: a lookup that misses
// the exact spelling finds a stored key or value that differs only in case,
// and a write to such a name updates the stored one instead of adding a twin.
// Writes reach the disk before Put returns; the store's own file locking
// keeps them whole when several launchers write at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korv {

class Registry {
 public:
  Registry() = delete;

  // How long a write waits for another launcher's lock on the store.
  static constexpr int kStoreLockWaitMs = 3000;

  // nullopt when the key path is not valid or the value is not there.
  static std::optional<std::string> Get(std::string_view keyPath, std::string_view valueName);

  // False when the key path or value name is not valid or the store could
  // not be written; then `problem`, when given, says why. A store whose lock
  // another launcher holds for longer than kStoreLockWait (one on another
  // machine, or one that hangs) is not written; a lock left by a process of
  // this machine that has ended is taken over.
  static bool Put(std::string_view keyPath, std::string_view valueName, std::string_view value,
                  std::string* problem = nullptr);

  // True when the value is gone afterwards, including when it never existed.
  static bool Remove(std::string_view keyPath, std::string_view valueName);

  // Where the values of `keyPath` are stored: the settings file, or the
  // registry key on Windows. nullopt when the key path is not valid.
  static std::optional<std::string> Location(std::string_view keyPath);

  // Moves the whole store into `folder` (a settings file per product, on
  // every platform) so tests never touch the user's real preferences. Call
  // it before the first use of the store.
  static void SetRootForTesting(const std::string& folder);
};

}  // namespace korv
