// The services module's logging category, korvalin.services: the log-in, the
// toolbar places kept in the settings store and the other services.
// See platform/runtime/runtime_log.h for how the launcher's categories are
// switched and written.
#pragma once

#include <QLoggingCategory>

namespace qdsub1 {

Q_DECLARE_LOGGING_CATEGORY(lcServices)

}  // namespace qdsub1
