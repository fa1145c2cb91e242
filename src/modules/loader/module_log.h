// The module loader's logging category, korvalin.modules: which application
// modules were loaded from where, and the calls into them.
// See platform/runtime/runtime_log.h for how the launcher's categories are
// switched and written.
#pragma once

#include <QLoggingCategory>

namespace korv {

Q_DECLARE_LOGGING_CATEGORY(lcModules)

}  // namespace korv
