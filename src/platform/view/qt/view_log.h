// The Qt view's logging category, korvalin.view: what the view could not draw
// or set up and went on without. See platform/runtime/runtime_log.h for how
// the launcher's categories are switched and written.
#pragma once

#include <QLoggingCategory>

namespace korv::qt {

Q_DECLARE_LOGGING_CATEGORY(lcView)

}  // namespace korv::qt
