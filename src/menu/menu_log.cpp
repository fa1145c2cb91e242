/*
 * Defines the menu logging category; debug messages stay off unless enabled.
 */
#include "menu/menu_log.h"

namespace menu {

Q_LOGGING_CATEGORY(lcMenu, "korvalin.menu", QtInfoMsg)

}  // namespace menu
