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

// Why the library file at `path` must not be handed to the system's loader,
// empty when it may. The loader maps a library's segments straight from the
// file and touches them before it can say anything: a file cut short (a
// copy that stopped half-way, a full disk) ends the process with SIGBUS.
// So the file is read first: a regular file, an ELF header of this
// program's class, byte order and processor, and every loadable segment and
// the section table inside the file's length. Elsewhere than on ELF systems
// only the regular file is checked.
std::string CheckLibraryFile(const std::string& path);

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
