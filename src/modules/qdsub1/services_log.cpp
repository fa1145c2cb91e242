/*
 * Defines the services' logging category; debug messages are off by default.
 */
#include "modules/qdsub1/services_log.h"

namespace qdsub1 {

Q_LOGGING_CATEGORY(lcServices, "korvalin.services", QtInfoMsg)

}  // namespace qdsub1
