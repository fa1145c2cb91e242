/*
 * Defines the category with info as its lowest default level, so debug messages start switched
 * off.
 */
#include "frame/frame_log.h"

namespace frame {

Q_LOGGING_CATEGORY(lcFrame, "korvalin.frame", QtInfoMsg)

}  // namespace frame
