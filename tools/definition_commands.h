// The commands that work on an installation's definitions: check, menu show,
// export and import. Each opens the installation as the launcher would
// (LauncherSession) and hands over to its own file.
#pragma once

#include <filesystem>
#include <ostream>
#include <string_view>

#include "tools/admin_arguments.h"
#include "tools/exit_status.h"

namespace korvadmin {

bool IsDefinitionCommand(std::string_view command);

// Runs the command of `arguments` on the installation in `home`. A usage
// mistake gives ExitStatus::Usage; check gives 1 without a message when it
// reported something, and 2 for whatever kept it from checking.
Outcome RunDefinitionCommand(const AdminArguments& arguments, const std::filesystem::path& home,
                             std::ostream& out);

}  // namespace korvadmin
