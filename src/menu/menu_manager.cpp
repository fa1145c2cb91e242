/*
 * Defines the process-wide menu object and brings its queues into and out of existence. The object
 * itself exists from static initialisation, but its queues are usable only between Construct and
 * Destruct.
 */
#include "menu/menu_manager.h"

#include "menu/menu_progress.h"
#include "platform/runtime/os_version.h"

namespace menu {

MenuManagerClass MenuManager;

void MenuManagerClass::Construct() {
  SYSCCQ.Create();
  USERCCQ.Create();
  WORKCCQ.Create();
  EXTPRGTBQ.Create();
  USEREXTPRGTBQ.Create();
  ITEMQ.Create();
  PROGMENUTREEQ.Create();
  USERSHORTCUTQ.Create();
  TOOLBARQ.Create();
  USERTOOLBARQ.Create();
  USERSECDEFQ.Create();
  USERSECURITYQ.Create();
  OsVersionText = korv::OsVersionText();
}

void MenuManagerClass::Destruct() {
  SYSCCQ.Free();
  USERCCQ.Free();
  WORKCCQ.Free();
  ITEMQ.Free();
  PROGMENUTREEQ.Free();
  USERSHORTCUTQ.Free();
  TOOLBARQ.Free();
  USERTOOLBARQ.Free();
  USERSECDEFQ.Free();
  USERSECURITYQ.Free();
  EXTPRGTBQ.Free();
  USEREXTPRGTBQ.Free();

  // Disposal begins only once every queue has been emptied. A queue added to Construct needs a
  // line in both passes here.
  SYSCCQ.Dispose();
  USERCCQ.Dispose();
  WORKCCQ.Dispose();
  ITEMQ.Dispose();
  PROGMENUTREEQ.Dispose();
  USERSHORTCUTQ.Dispose();
  TOOLBARQ.Dispose();
  USERTOOLBARQ.Dispose();
  USERSECDEFQ.Dispose();
  USERSECURITYQ.Dispose();
  EXTPRGTBQ.Dispose();
  USEREXTPRGTBQ.Dispose();
}

}  // namespace menu
