/*
 * Defines the lcView category once for the program, with debug messages off by default.
 */
#include "platform/view/qt/view_log.h"

namespace korv::qt {

Q_LOGGING_CATEGORY(lcView, "korvalin.view", QtInfoMsg)

}  // namespace korv::qt
