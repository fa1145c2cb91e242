#include "platform/runtime/soft_assert.h"

#include <cstring>

namespace korv {

void SoftAssertFailed(const QLoggingCategory& category, const char* condition, const char* file, int line) {
  // The path from the source tree's root, as a developer looks it up.
  const char* shown = file;
  for (const char* root : {"/src/", "/tools/", "/examples/"}) {
    if (const char* at = std::strstr(file, root)) {
      shown = at + 1;
      break;
    }
  }
  qCWarning(category, "korvalin: a check failed and was stepped round: \"%s\" at %s:%d", condition, shown,
            line);
}

}  // namespace korv
