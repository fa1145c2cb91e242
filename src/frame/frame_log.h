// The main window's logging category, korvalin.frame: the frame, its dialogs
// and its timer duties, where something went missing and the window went on.
// See platform/runtime/runtime_log.h for how the launcher's categories are
// switched and written.
#pragma once

#include <QLoggingCategory>

namespace frame {

Q_DECLARE_LOGGING_CATEGORY(lcFrame)

}  // namespace frame
