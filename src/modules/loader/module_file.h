// Where a feature module's library is and what its file is called.
//
// The file name is made from the module name by one rule, shared with the
// build (src/modules/features/CMakeLists.txt):
//   Windows  QDTX.dll         the module name as it is
//   macOS    libqdtx.dylib    lower case, the platform's prefix and suffix
//   others   libqdtx.so       lower case, the platform's prefix and suffix
#pragma once

#include <string>
#include <string_view>

namespace korv {

// The library file name of the module `name` (upper case, e.g. "QDTX").
std::string ModuleFileName(std::string_view name);

// The running program's folder, taken from the operating system, not from the
// command line or the current directory, so a launcher started from anywhere
// (or through PATH) finds its parts.
std::string ProgramFolder();

// The folder "modules" beside the running program, or in an installed tree
// the modules folder under the launcher's library folder (lib/korvalin/modules).
std::string DefaultModulesFolder();

}  // namespace korv
