// The program's logging categories: korvalin.app for its start and end, and
// korvalin.jobs for the command-line jobs it runs (which job, how it ended).
// See platform/runtime/runtime_log.h for how the launcher's categories are
// switched and written.
#pragma once

#include <QLoggingCategory>

namespace app {

Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcJobs)

}  // namespace app
