// The launcher's table of application modules.
//
// The table has one place for each of the twelve modules of the module list
// (module_list.h), kept in that order whatever order they arrive in. The data
// and services modules are linked into the launcher and registered with their
// functions (RegisterLinked); the ten feature modules are loaded at start-up
// from the modules folder (LoadFeatureModules), in the module-list order.
//
// A feature module that cannot be loaded (no file, not a library, an export
// missing, built for another module interface) is reported once, with its file
// and the reason, and left out; its INIT, KILL and entry then do nothing and
// the rest of the launcher works as before. Modules are looked up by their
// exact upper-case name; mapping the names of the menu definitions onto them
// is the dispatcher's business.
//
// What was loaded from where, and why a module was not, is published through
// the data module (modules/qddf/module_report.h) for the modules to show.
//
// Threads: loading and registering happen on the main thread at start-up,
// before any other runtime thread can call a module; afterwards the table is
// only read, so Call may come from any thread (the frame's, a toolbar's) at
// the same time without a lock. A loaded library is never unloaded: a
// module's threads and windows may outlive its KILL by a moment, and its
// code must still be there when they end.
#pragma once

#include "modules/loader/module_list.h"
#include "modules/sdk/module_abi.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QLibrary;

namespace korv {

class ErrorClass;
class INIClass;

// Why one feature module is not available.
struct ModuleLoadFailure {
  std::string module;  // "QDR2"
  std::string file;    // the library file that was tried
  std::string reason;  // "the file is not there", "it does not export QDR2_KILL", ...

  // The text shown to the user: names the module, the file and the reason.
  std::string Text() const;
};

class ModuleLoader {
 public:
  // Loads from DefaultModulesFolder(): "modules" beside the program.
  ModuleLoader();
  explicit ModuleLoader(std::string modulesFolder);
  ~ModuleLoader();
  ModuleLoader(const ModuleLoader&) = delete;
  ModuleLoader& operator=(const ModuleLoader&) = delete;

  const std::string& ModulesFolder() const { return folder_; }
  // The library file LoadFeatureModules tries for `name`.
  std::string ModulePath(std::string_view name) const;

  // Loads the ten feature modules in the module-list order. Each failure is
  // shown to the user at once as a warning (unless `report` says Quietly, as
  // for the administrator's check) and returned, in the same order. A module
  // already loaded is left as it is.
  enum class Report { ToUser, Quietly };
  std::vector<ModuleLoadFailure> LoadFeatureModules(Report report = Report::ToUser);

  // The files of the feature modules not loaded yet, for MapModuleFiles.
  std::vector<std::string> FeatureModuleFiles() const;

  // Registers a module linked into the launcher (QDDF, QDSUB1). False when
  // `name` is not in the module list or its place is already taken.
  bool RegisterLinked(std::string_view name, KorvModuleEntryFn entry, KorvModuleInitFn init,
                      KorvModuleKillFn kill);

  // Whether the module is loaded or registered.
  bool Has(std::string_view name) const;
  // The modules that are there, in the module-list order.
  std::vector<std::string> Available() const;

  // The module's INIT and KILL steps; false (and nothing done) when it is not
  // there. InitAll and KillAll take all twelve in the module-list order; the
  // launcher shuts down in the same order it started, not the reverse.
  bool Init(std::string_view name, ErrorClass* errors, INIClass* settings);
  bool Kill(std::string_view name);
  void InitAll(ErrorClass* errors, INIClass* settings);
  void KillAll();

  // Runs a procedure of the module on the calling thread; false when the
  // module is not there. Null texts are passed as empty ones. A failure that
  // escapes the module is reported to the user and the call returns normally.
  bool Call(std::string_view name, const char* first, const char* second, std::int16_t procedure);

 private:
  struct Slot {
    std::string_view name;
    ModuleKind kind = ModuleKind::Feature;
    KorvModuleEntryFn entry = nullptr;
    KorvModuleInitFn init = nullptr;
    KorvModuleKillFn kill = nullptr;
    std::unique_ptr<QLibrary> library;  // feature modules only; never unloaded
    std::string file;                   // the library tried for a feature module
    std::int32_t abiVersion = 0;        // what the module said it was built for
    std::string failure;                // why a feature module is not there
    bool Present() const { return entry != nullptr; }
  };

  Slot* Find(std::string_view name);
  const Slot* Find(std::string_view name) const;
  // Loads one feature module into its slot; the reason when it cannot.
  std::string Load(Slot& slot, const std::string& file);
  // Hands the table's state to the data module, where the modules read it
  // (modules/qddf/module_report.h).
  void Publish() const;
  // Runs `body`, a call into the module; what escapes it is reported as a
  // failure of `what` (and of the procedure number, for an entry call).
  template <class Body>
  static void Guarded(const Slot& slot, const char* what, std::optional<std::int32_t> procedure, Body&& body);

  std::string folder_;
  std::array<Slot, kModuleList.size()> slots_;
};

// Has the system's loader map these module files as LoadFeatureModules loads
// them, so that it finds them mapped; a file it is loading meanwhile waits
// for the other. No module is entered and nothing is reported: a file that
// cannot be loaded is left for LoadFeatureModules to tell. Any thread; the
// module's static initialisers run on it.
void MapModuleFiles(const std::vector<std::string>& files);

}  // namespace korv
