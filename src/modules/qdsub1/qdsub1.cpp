// The services module's exports (qdsub1.h). The services themselves live in
// the files named after them; this file holds the module's lifecycle.
#include "modules/qdsub1/qdsub1.h"

#include "modules/qddf/file.h"
#include "modules/qdsub1/temporary_files_p.h"
#include "modules/sdk/module_abi.h"

KORV_MODULE_DEFINE(QDSUB1)

static void ModuleInit(korv::ErrorClass*, korv::INIClass*) {}

static void ModuleKill() {
  // A command-line job that was refused ends without the closing calls; its
  // temporary files go all the same.
  qdsub1::RemoveTemporaryFiles();
  qddf::CloseThreadFiles();
}

static void ModuleEntry(const char*, const char*, std::int16_t) {}
