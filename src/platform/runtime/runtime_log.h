// The runtime's logging category, korvalin.runtime: what goes wrong in the
// window and thread runtime that the program survives, for whoever looks
// after the installation. Switched by QT_LOGGING_RULES like any Qt category
// ("korvalin.runtime.warning=false"); its debug lines are off unless asked for
// ("korvalin.*.debug=true").
//
// Every layer has a header like this one, declaring its own category once.
// Their lines reach standard error as plain lines, as the launcher wrote them
// before it had categories (see runtime_log.cpp).
//
// Not for what a program's caller reads on standard error (a job's refusal, a
// message box of the headless view, a trace the user switched on): that is the
// program's output and is written plainly, whatever the logging rules say.
#pragma once

#include <QLoggingCategory>

namespace korv {

Q_DECLARE_LOGGING_CATEGORY(lcRuntime)

}  // namespace korv
