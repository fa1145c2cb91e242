/*
 * Copies the text into a string for ShellOpen and passes its answer back.
 */
#include "toolbar/shell_library.h"

#include <string>

#include "platform/runtime/process.h"

namespace toolbar {

bool DRXAPI_SHELLEXECUTE2(std::int32_t windowHandle, std::string_view text) {
  return korv::ShellOpen(std::string(text));
}

}  // namespace toolbar
