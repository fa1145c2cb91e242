#include "platform/runtime/runtime_log.h"

#include <cstdio>
#include <cstring>

namespace korv {

Q_LOGGING_CATEGORY(lcRuntime, "korvalin.runtime", QtInfoMsg)

namespace {

QtMessageHandler gQtHandler = nullptr;

// The launcher's categories are named korvalin.*. Their lines already say
// which program speaks ("korvapp: ...", "Korvalin: ..."), so they go out as
// written, without Qt's default "category: " in front; Qt's own categories
// keep Qt's handling. A pattern of the person's own (QT_MESSAGE_PATTERN)
// holds for every line.
void WriteLine(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (context.category == nullptr || std::strncmp(context.category, "korvalin.", 9) != 0) {
    gQtHandler(type, context, message);
    return;
  }
  const QByteArray line = message.toLocal8Bit();
  std::fprintf(stderr, "%s\n", line.constData());
  std::fflush(stderr);
}

// Installed as the platform library is loaded, so that every program of the
// launcher (and each test program) writes the same lines without a call of its
// own to forget; a handler installed later (a test's capture) takes over.
[[maybe_unused]] const bool kPlainLines = [] {
  if (qEnvironmentVariableIsSet("QT_MESSAGE_PATTERN")) return false;
  gQtHandler = qInstallMessageHandler(WriteLine);
  return true;
}();

}  // namespace
}  // namespace korv
