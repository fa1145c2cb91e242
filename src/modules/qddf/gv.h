// The application-wide objects and variables of the data module, shared by
// the launcher and every application module in the process.
//
// One of each for the process, defined in gv.cpp. They are constant-
// initialised or built before main and used only after it, so no module's
// start-up order matters.
//
// Threads: all of them may be read on any runtime thread. Numbers are atomic;
// texts are SharedText (copied under a lock); dates are day numbers in one
// atomic word. GV::CURRENCY and GV::SYSDT are set by the log-in driver before
// any other runtime thread starts and only read afterwards; they are guarded
// all the same so a late writer cannot tear them.
#pragma once

#include <atomic>
#include <cstdint>

#include "modules/qddf/check_open.h"
#include "modules/qddf/options.h"
#include "modules/qddf/shared_value.h"
#include "modules/qddf/system.h"
#include "modules/qddf/terms.h"

using qddf::CDRXCHECKOPEN;
using qddf::CDRXQDOPTION;
using qddf::CDRXSYSTEM;
using qddf::CDRXTERMS;
using qddf::CSYSOPTION;

namespace GV {

extern CDRXSYSTEM CSYSTEM;
extern CDRXQDOPTION CQDOPTION;
extern CSYSOPTION SYSOPTION;
extern CDRXTERMS CTERMS;
extern CDRXCHECKOPEN CHKOPEN;

extern qddf::SharedText<4> CURRENCY;
extern qddf::AtomicDate SYSDT;
extern qddf::SharedText<256> USERINI;  // path of the user's INI file
extern std::atomic<std::int16_t> TABBARVISIBLE;

// Runtime thread numbers, 0 while the thread does not run. Modules post
// their user events to these.
extern std::atomic<std::int32_t> THREAD_MAINFRAME;
extern std::atomic<std::int32_t> THREAD_TOOLBAR1;
extern std::atomic<std::int32_t> THREAD_TOOLBAR2;
extern std::atomic<std::int32_t> ACTIVITYCHECKTHREAD;

}  // namespace GV

namespace GVACT {

// 1 when activity alarms are on.
extern std::atomic<std::int16_t> ENABLEALARM;

}  // namespace GVACT

// A window manager hands a request to the next window, and gets its response
// back, through these.
extern std::atomic<std::int32_t> GLOBALREQUEST;
extern std::atomic<std::int32_t> GLOBALRESPONSE;
extern std::atomic<std::int32_t> VCRREQUEST;
