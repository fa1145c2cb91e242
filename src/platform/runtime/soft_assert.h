// The soft check of the launcher's plumbing: a condition that should hold,
// where a broken one is a fault in the program, yet one the program can step
// round. KORV_SOFT_ASSERT(category, condition, action) logs the broken
// condition as a warning of the category, with where it stands, and runs the
// action (return, continue, a repair), in debug and release builds alike: a
// person using the launcher gets a line on standard error, never a crash.
//
//   KORV_SOFT_ASSERT(lcRuntime, parent == 0 || Contains(parent), parent = 0);
//
// For a state that must never be reached use a hard check (assert or abort).
#pragma once

#include <QLoggingCategory>

namespace korv {

// Logs a broken soft check; KORV_SOFT_ASSERT's half that is not inlined.
void SoftAssertFailed(const QLoggingCategory& category, const char* condition, const char* file, int line);

}  // namespace korv

#define KORV_SOFT_ASSERT(category, condition, action)                     \
  if (Q_LIKELY(condition)) {                                              \
  } else {                                                                \
    ::korv::SoftAssertFailed(category(), #condition, __FILE__, __LINE__); \
    action;                                                               \
  }                                                                       \
  do {                                                                    \
  } while (false)
