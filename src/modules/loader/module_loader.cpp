#include "modules/loader/module_loader.h"

#include "modules/loader/module_file.h"
#include "modules/loader/module_log.h"
#include "modules/qddf/module_report.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/translation.h"

#include <QLibrary>
#include <QString>

#if defined(__unix__)
#include <dlfcn.h>
#endif

#include <exception>
#include <filesystem>
#include <system_error>

namespace korv {
namespace {

constexpr const char* kCaption = "Korvalin";

// The four exports of a module, by the name they are exported under.
struct ExportNames {
  std::string entry, init, kill, abiVersion;
  explicit ExportNames(std::string_view module)
      : entry(module), init(entry + "_INIT"), kill(entry + "_KILL"), abiVersion(entry + "_ABI_VERSION") {}
};

}  // namespace

std::string ModuleLoadFailure::Text() const {
  return Fill(
      Tr("ModuleLoader",
         "The module %1 could not be loaded from %2: %3. Its functions are not available; the rest of the "
         "application works as usual."),
      {module, file, reason});
}

ModuleLoader::ModuleLoader() : ModuleLoader(DefaultModulesFolder()) {}

ModuleLoader::ModuleLoader(std::string modulesFolder) : folder_(std::move(modulesFolder)) {
  for (std::size_t i = 0; i < kModuleList.size(); ++i) {
    slots_[i].name = kModuleList[i].name;
    slots_[i].kind = kModuleList[i].kind;
  }
}

ModuleLoader::~ModuleLoader() = default;

std::vector<std::string> ModuleLoader::FeatureModuleFiles() const {
  std::vector<std::string> files;
  for (const Slot& slot : slots_) {
    if (slot.kind == ModuleKind::Feature && !slot.Present()) files.push_back(ModulePath(slot.name));
  }
  return files;
}

void MapModuleFiles(const std::vector<std::string>& files) {
#if defined(__unix__)
  // The system's loader, not QLibrary: a Qt object made on a thread before
  // the application would be the thread's. The flags are QLibrary's for
  // ResolveAllSymbolsHint, so Load finds each file loaded as it loads it.
  // The handles stay open: modules are never unloaded.
  for (const std::string& file : files) {
    std::error_code error;
    // The same checks as Load's: a file cut short would end the process.
    if (!std::filesystem::is_regular_file(file, error) || !CheckLibraryFile(file).empty()) continue;
    dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
#else
  static_cast<void>(files);
#endif
}

std::string ModuleLoader::ModulePath(std::string_view name) const {
  return (std::filesystem::path(folder_) / ModuleFileName(name)).string();
}

ModuleLoader::Slot* ModuleLoader::Find(std::string_view name) {
  for (Slot& slot : slots_) {
    if (slot.name == name) return &slot;
  }
  return nullptr;
}

const ModuleLoader::Slot* ModuleLoader::Find(std::string_view name) const {
  return const_cast<ModuleLoader*>(this)->Find(name);
}

std::vector<ModuleLoadFailure> ModuleLoader::LoadFeatureModules(Report report) {
  std::vector<ModuleLoadFailure> failures;
  for (Slot& slot : slots_) {
    if (slot.kind != ModuleKind::Feature || slot.Present()) continue;
    const std::string file = ModulePath(slot.name);
    std::string reason = Load(slot, file);
    slot.file = file;
    slot.failure = reason;
    if (reason.empty()) {
      qCDebug(lcModules, "module %.*s loaded from %s (interface version %d)", int(slot.name.size()),
              slot.name.data(), file.c_str(), int{slot.abiVersion});
      continue;
    }
    qCDebug(lcModules, "module %.*s skipped: %s: %s", int(slot.name.size()), slot.name.data(), file.c_str(),
            reason.c_str());
    ModuleLoadFailure failure{std::string(slot.name), file, std::move(reason)};
    if (report == Report::ToUser) Message(failure.Text(), kCaption, MessageIcon::Warning);
    failures.push_back(std::move(failure));
  }
  Publish();
  return failures;
}

void ModuleLoader::Publish() const {
  std::vector<qddf::ModuleState> states;
  for (const Slot& slot : slots_) {
    qddf::ModuleState state;
    state.name = std::string(slot.name);
    state.file = slot.file;
    state.abiVersion = slot.abiVersion;
    state.loaded = slot.Present();
    state.failure = slot.Present() ? std::string() : slot.failure.empty() ? "not loaded" : slot.failure;
    states.push_back(std::move(state));
  }
  qddf::PublishModuleStates(std::move(states));
}

std::string ModuleLoader::Load(Slot& slot, const std::string& file) {
  std::error_code error;
  const auto status = std::filesystem::status(file, error);
  if (!std::filesystem::exists(status)) return Tr("ModuleLoader", "the file is not there");
  if (!std::filesystem::is_regular_file(status)) return Tr("ModuleLoader", "it is not a file");
  // Read before the system's loader maps it: a file cut short would end the process.
  if (std::string why = CheckLibraryFile(file); !why.empty()) {
    return why == "it is not a file"
               ? Tr("ModuleLoader", "it is not a file")
               : Fill(Tr("ModuleLoader", "it is not a library that can be loaded (%1)"), {why});
  }

  // Every symbol is bound now: a module that needs something the process
  // does not have fails here, with a reason, instead of ending the process
  // at its first call.
  auto library = std::make_unique<QLibrary>(QString::fromStdString(file));
  library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
  if (!library->load()) {
    // Qt puts the file name in front of the system's reason; the message
    // names the file already.
    std::string why = library->errorString().toStdString();
    const std::string prefix = "Cannot load library " + file + ": ";
    if (why.rfind(prefix, 0) == 0) why.erase(0, prefix.size());
    if (why.size() >= 2 && why.front() == '(' && why.back() == ')') why = why.substr(1, why.size() - 2);
    return why.empty() ? Tr("ModuleLoader", "it is not a library that can be loaded")
                       : Fill(Tr("ModuleLoader", "it is not a library that can be loaded (%1)"), {why});
  }

  const ExportNames names(slot.name);
  auto abiVersion = reinterpret_cast<KorvModuleAbiVersionFn>(library->resolve(names.abiVersion.c_str()));
  auto entry = reinterpret_cast<KorvModuleEntryFn>(library->resolve(names.entry.c_str()));
  auto init = reinterpret_cast<KorvModuleInitFn>(library->resolve(names.init.c_str()));
  auto kill = reinterpret_cast<KorvModuleKillFn>(library->resolve(names.kill.c_str()));

  std::string missing;
  const auto note = [&missing](bool present, const std::string& name) {
    if (present) return;
    missing += missing.empty() ? name : ", " + name;
  };
  note(abiVersion != nullptr, names.abiVersion);
  note(entry != nullptr, names.entry);
  note(init != nullptr, names.init);
  note(kill != nullptr, names.kill);
  if (!missing.empty()) return Fill(Tr("ModuleLoader", "it does not export %1"), {missing});

  // The version function is the one export whose form never changes, so it
  // is safe to call before anything else is trusted.
  const std::int32_t version = abiVersion();
  slot.abiVersion = version;
  if (version != KORV_MODULE_ABI_VERSION) {
    return Fill(
        Tr("ModuleLoader", "it was built for module interface version %1, this launcher needs version %2"),
        {std::to_string(version), std::to_string(KORV_MODULE_ABI_VERSION)});
  }

  slot.entry = entry;
  slot.init = init;
  slot.kill = kill;
  slot.library = std::move(library);
  return {};
}

bool ModuleLoader::RegisterLinked(std::string_view name, KorvModuleEntryFn entry, KorvModuleInitFn init,
                                  KorvModuleKillFn kill) {
  Slot* slot = Find(name);
  if (!slot || slot->Present() || !entry) return false;
  slot->entry = entry;
  slot->init = init;
  slot->kill = kill;
  // Linked into the launcher: built with its headers, so of its version.
  slot->abiVersion = KORV_MODULE_ABI_VERSION;
  Publish();
  return true;
}

bool ModuleLoader::Has(std::string_view name) const {
  const Slot* slot = Find(name);
  return slot && slot->Present();
}

std::vector<std::string> ModuleLoader::Available() const {
  std::vector<std::string> names;
  for (const Slot& slot : slots_) {
    if (slot.Present()) names.emplace_back(slot.name);
  }
  return names;
}

template <class Body>
void ModuleLoader::Guarded(const Slot& slot, const char* what, std::optional<std::int32_t> procedure,
                           Body&& body) {
  // A module's exports catch what its own code throws; this is for a module
  // built without the SDK's exports that lets a failure through anyway. The
  // user hears of it and the launcher carries on with its next step.
  std::string reason;
  try {
    body();
    return;
  } catch (const std::exception& error) {
    reason = error.what();
  } catch (...) {
    reason = "an unknown error";
  }
  std::string step = what;
  if (procedure) step += " " + std::to_string(*procedure);
  const std::string text =
      Fill(Tr("ModuleLoader", "The module %1 failed in %2: %3"), {std::string(slot.name), step, reason});
  Message(text, kCaption, MessageIcon::Error);
}

bool ModuleLoader::Init(std::string_view name, ErrorClass* errors, INIClass* settings) {
  Slot* slot = Find(name);
  if (!slot || !slot->Present()) return false;
  if (slot->init) Guarded(*slot, "INIT", std::nullopt, [&] { slot->init(errors, settings); });
  return true;
}

bool ModuleLoader::Kill(std::string_view name) {
  Slot* slot = Find(name);
  if (!slot || !slot->Present()) return false;
  if (slot->kill) Guarded(*slot, "KILL", std::nullopt, [&] { slot->kill(); });
  return true;
}

void ModuleLoader::InitAll(ErrorClass* errors, INIClass* settings) {
  for (const ModuleListEntry& module : kModuleList) Init(module.name, errors, settings);
}

void ModuleLoader::KillAll() {
  for (const ModuleListEntry& module : kModuleList) Kill(module.name);
}

bool ModuleLoader::Call(std::string_view name, const char* first, const char* second,
                        std::int16_t procedure) {
  const Slot* slot = Find(name);
  if (!slot || !slot->Present()) return false;
  Guarded(*slot, "procedure", procedure,
          [&] { slot->entry(first ? first : "", second ? second : "", procedure); });
  return true;
}

}  // namespace korv
