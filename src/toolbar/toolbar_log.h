// The toolbars' logging category, korvalin.toolbar: toolbar definitions and the
// user's own toolbar that could not be read or kept.
// See platform/runtime/runtime_log.h for how the launcher's categories are
// switched and written.
#pragma once

#include <QLoggingCategory>

namespace toolbar {

Q_DECLARE_LOGGING_CATEGORY(lcToolbar)

}  // namespace toolbar
