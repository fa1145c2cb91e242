// `korvadmin init DIR [--demo]`: makes a new installation in DIR (created
// when missing): korvalin.ini, the database with the data module's schema
// and the data folder with its system and users folders. With --demo the
// seed of data/demo/ (or demo=SEED) fills it.
//
// A folder that already holds any piece of an installation is refused and
// left exactly as it was; so is a seed with a mistake, which is checked
// before anything is written. A failure half way removes what this run made.
#pragma once

#include <filesystem>
#include <optional>

#include "tools/exit_status.h"

namespace korvadmin {

struct InitRequest {
  std::filesystem::path folder;
  bool demo = false;
  std::filesystem::path seedFolder;  // only with demo
};

Outcome InitInstallation(const InitRequest& request);

// The text of a new korvalin.ini.
std::string SystemIniText();

}  // namespace korvadmin
