/*
 * Defines the loader's logging category, with debug messages off by default.
 */
#include "modules/loader/module_log.h"

namespace korv {

Q_LOGGING_CATEGORY(lcModules, "korvalin.modules", QtInfoMsg)

}  // namespace korv
