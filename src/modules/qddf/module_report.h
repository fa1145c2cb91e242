// What the launcher found of its application modules at start-up, for the
// modules themselves to show (an About window, a support engineer's look at
// an installation): each module of the module list, in that order, with the
// file it came from and its interface version, or why it is not there.
//
// The launcher's module table publishes it once its modules are loaded;
// before that the list is empty. Any runtime thread may read it; a read is a
// copy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qddf {

struct ModuleState {
  std::string name;             // "QDTX"
  std::string file;             // the library it was loaded from; empty for a module linked into the launcher
  std::int32_t abiVersion = 0;  // the module interface version it was built for; 0 when not loaded
  bool loaded = false;
  std::string failure;  // why it is not loaded ("the file is not there", ...); empty when loaded
};

void PublishModuleStates(std::vector<ModuleState> states);
std::vector<ModuleState> ModuleStates();

// The version of the launcher this data module belongs to ("0.1.0").
std::string ProductVersion();

}  // namespace qddf
