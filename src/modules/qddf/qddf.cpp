#include "modules/qddf/qddf.h"

#include <atomic>

#include "modules/qddf/connection_p.h"
#include "modules/qddf/file.h"
#include "modules/sdk/module_abi.h"

KORV_MODULE_DEFINE(QDDF)

namespace qddf {
namespace {

std::atomic<korv::ErrorClass*> gErrors{nullptr};
std::atomic<korv::INIClass*> gSettings{nullptr};

}  // namespace

korv::ErrorClass* ErrorManager() { return gErrors.load(); }
korv::INIClass* Settings() { return gSettings.load(); }

}  // namespace qddf

static void ModuleEntry(const char*, const char*, std::int16_t) {}

static void ModuleInit(korv::ErrorClass* errors, korv::INIClass* settings) {
  qddf::gErrors.store(errors);
  qddf::gSettings.store(settings);
  // Before the frame starts the toolbar threads, so each of them closes its
  // files and connection as it ends.
  qddf::InstallThreadEndHook();
}

static void ModuleKill() {
  qddf::CloseThreadFiles();
  qddf::gErrors.store(nullptr);
  qddf::gSettings.store(nullptr);
}
