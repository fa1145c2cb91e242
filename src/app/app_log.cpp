/*
 * Both categories drop debug messages until a logging rule enables them.
 */
#include "app/app_log.h"

namespace app {

Q_LOGGING_CATEGORY(lcApp, "korvalin.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcJobs, "korvalin.jobs", QtInfoMsg)

}  // namespace app
