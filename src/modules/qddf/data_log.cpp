/*
 * Defines lcData so that debug messages are off by default.
 */
#include "modules/qddf/data_log.h"

namespace qddf {

Q_LOGGING_CATEGORY(lcData, "korvalin.data", QtInfoMsg)

}  // namespace qddf
