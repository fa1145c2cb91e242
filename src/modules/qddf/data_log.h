// The data module's logging category, korvalin.data: the database the
// launcher opens and what it finds there.
// See platform/runtime/runtime_log.h for how the launcher's categories are
// switched and written.
#pragma once

#include <QLoggingCategory>

namespace qddf {

Q_DECLARE_LOGGING_CATEGORY(lcData)

}  // namespace qddf
