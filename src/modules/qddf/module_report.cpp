/*
 * Holds the module list in one process-wide slot: publishing replaces it whole and reading copies
 * it, both under one mutex, so a reader gets either the old list or the new, not a mixture.
 */
#include "modules/qddf/module_report.h"

#include <mutex>

#ifndef KORVALIN_VERSION
#error "KORVALIN_VERSION is the product's version, set by the build"
#endif

namespace qddf {
namespace {

struct Published {
  std::mutex mutex;
  std::vector<ModuleState> states;
};

Published& Report() {
  static Published published;
  return published;
}

}  // namespace

void PublishModuleStates(std::vector<ModuleState> states) {
  Published& report = Report();
  std::lock_guard lock(report.mutex);
  report.states = std::move(states);
}

std::vector<ModuleState> ModuleStates() {
  Published& report = Report();
  std::lock_guard lock(report.mutex);
  return report.states;
}

std::string ProductVersion() { return KORVALIN_VERSION; }

}  // namespace qddf
