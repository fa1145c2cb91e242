// Temporary files of this launcher process: made in the system's temporary
// folder under names of this process, recorded as they are made, and removed
// by SF_CLEARTEMPFILE. Only recorded files are ever removed: the temporary
// folder is shared with every other program and user, so nothing there is
// removed by its name's pattern.
//
// Any thread may make and clear them; the record is guarded by a lock.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "modules/qdsub1/export.h"

namespace qdsub1 {

// Creates a new, empty file readable only by the user, named
// korvalin-<process id>-<number>-<random><suffix> in the temporary folder, and
// returns its path. nullopt when `suffix` holds a path separator, a NUL or
// "..", or the file could not be made.
QDSUB1_EXPORT std::optional<std::string> MakeTemporaryFile(std::string_view suffix);

// Removes every temporary file made since the last call and forgets it.
// Files already gone are skipped.
QDSUB1_EXPORT void SF_CLEARTEMPFILE();

}  // namespace qdsub1
