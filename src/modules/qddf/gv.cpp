/*
 * Defines the one instance of each object and variable that gv.h declares extern. The atomic
 * numbers start at zero, so a thread number reads as not running until something stores one.
 */
#include "modules/qddf/gv.h"

namespace GV {

CDRXSYSTEM CSYSTEM;
CDRXQDOPTION CQDOPTION;
CSYSOPTION SYSOPTION;
CDRXTERMS CTERMS;
CDRXCHECKOPEN CHKOPEN;

qddf::SharedText<4> CURRENCY;
qddf::AtomicDate SYSDT;
qddf::SharedText<256> USERINI;
std::atomic<std::int16_t> TABBARVISIBLE{0};

std::atomic<std::int32_t> THREAD_MAINFRAME{0};
std::atomic<std::int32_t> THREAD_TOOLBAR1{0};
std::atomic<std::int32_t> THREAD_TOOLBAR2{0};
std::atomic<std::int32_t> ACTIVITYCHECKTHREAD{0};

}  // namespace GV

namespace GVACT {

std::atomic<std::int16_t> ENABLEALARM{0};

}  // namespace GVACT

std::atomic<std::int32_t> GLOBALREQUEST{0};
std::atomic<std::int32_t> GLOBALRESPONSE{0};
std::atomic<std::int32_t> VCRREQUEST{0};
