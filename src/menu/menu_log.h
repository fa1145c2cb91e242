// The menu layer's logging category, korvalin.menu: the loading and building
// of the main menu from its definition rows.
// See platform/runtime/runtime_log.h for how the launcher's categories are
// switched and written.
#pragma once

#include <QLoggingCategory>

namespace menu {

Q_DECLARE_LOGGING_CATEGORY(lcMenu)

}  // namespace menu
