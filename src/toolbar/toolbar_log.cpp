/*
 * Defines the lcToolbar category once, with debug messages off by default.
 */
#include "toolbar/toolbar_log.h"

namespace toolbar {

Q_LOGGING_CATEGORY(lcToolbar, "korvalin.toolbar", QtInfoMsg)

}  // namespace toolbar
