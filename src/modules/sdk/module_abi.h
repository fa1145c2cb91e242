// The boundary between the launcher and an application module.
//
// Every application module (the data module QDDF, the services module QDSUB1
// and the ten feature modules) exports four functions with C linkage, named
// after the module; for the module QDTX:
//
//   void    QDTX(const char* first, const char* second, int16_t procedure);
//   void    QDTX_INIT(korv::ErrorClass* errors, korv::INIClass* settings);
//   void    QDTX_KILL(void);
//   int32_t QDTX_ABI_VERSION(void);   // returns KORV_MODULE_ABI_VERSION
//
// The entry runs one numbered procedure of the module on the calling thread;
// a procedure that shows a window starts a runtime thread of its own for it,
// so the entry returns as soon as the window is on its way. The texts are
// never null and are only valid during the call. INIT is given the launcher's
// error manager and settings object, which outlive the module; KILL ends
// whatever the module still runs. The launcher calls INIT and KILL once each,
// on its main thread, in the module-list order.
//
// The launcher refuses a module whose ABI_VERSION differs from its own
// KORV_MODULE_ABI_VERSION: the argument lists above, the classes behind the
// two pointers and the shared libraries a module links (korv_platform, qddf)
// are one version of the product, and a module of another version would read
// them wrongly.
//
// No exception crosses this boundary. KORV_MODULE_DEFINE writes the four
// exports around the module's own bodies; the exports catch everything the
// bodies let out and report it through the error manager, so the launcher and
// the user's other windows go on.
#pragma once

#include "modules/sdk/journal.h"
#include "platform/classes/error_class.h"
#include "platform/runtime/runtime.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace korv {
class INIClass;  // platform/classes/ini_class.h; modules only pass it on or use it through the pointer
}  // namespace korv

// Raised whenever the four exports, the meaning of their arguments or the
// layout of what the pointers point at change in a way an older module would
// misread.
#define KORV_MODULE_ABI_VERSION 1

// korvalin_add_module says which version the CMake package it came from
// belongs to; headers of another version on the include path would build a
// module the launcher refuses.
#if defined(KORV_MODULE_BUILT_FOR_ABI) && KORV_MODULE_BUILT_FOR_ABI != KORV_MODULE_ABI_VERSION
#error "these module headers are of another interface version than the KorvalinModule package in use"
#endif

#if defined(_WIN32)
#define KORV_MODULE_EXPORT __declspec(dllexport)
#else
#define KORV_MODULE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
typedef void (*KorvModuleEntryFn)(const char* first, const char* second, std::int16_t procedure);
typedef void (*KorvModuleInitFn)(korv::ErrorClass* errors, korv::INIClass* settings);
typedef void (*KorvModuleKillFn)(void);
typedef std::int32_t (*KorvModuleAbiVersionFn)(void);
}

namespace korv::module {

// The error code a module reports when one of its procedures failed with an
// exception that the procedure itself did not handle.
inline constexpr std::int32_t kErrorProcedureFailed = 90;

// Reports a failure that reached the module's boundary: through the error
// manager the module was given at INIT, or, before INIT or after KILL, as a
// message box of its own. Never throws.
inline void ReportBoundaryFailure(ErrorClass* errors, const char* module, const std::string& what) noexcept {
  try {
    const std::string text = std::string(module) + " " + what;
    if (errors) {
      errors->Report(kErrorProcedureFailed, text);
    } else {
      Message(text, module, MessageIcon::Error);
    }
  } catch (...) {
    // Nothing is left to tell the user with; the launcher goes on regardless.
  }
}

// The module's side of the boundary: the error manager from INIT and the guard
// every export runs its body in. One per module, with internal linkage, made
// by KORV_MODULE_DEFINE.
class Boundary {
 public:
  explicit constexpr Boundary(const char* module) : module_(module) {}

  const char* Module() const { return module_; }
  ErrorClass* Errors() const { return errors_.load(std::memory_order_acquire); }
  void SetErrors(ErrorClass* errors) { errors_.store(errors, std::memory_order_release); }

  // Runs `body`; an exception it lets out is reported as a failure of `what`.
  template <class Body>
  void Guard(const char* what, std::optional<std::int32_t> procedure, Body&& body) noexcept {
    try {
      body();
    } catch (const std::exception& error) {
      Report(what, procedure, error.what());
    } catch (...) {
      Report(what, procedure, "an unknown error");
    }
  }

 private:
  void Report(const char* what, std::optional<std::int32_t> procedure, const char* reason) noexcept {
    try {
      std::string text = what;
      if (procedure) text += " " + std::to_string(*procedure);
      text += " failed: ";
      text += reason;
      ReportBoundaryFailure(Errors(), module_, text);
    } catch (...) {
      ReportBoundaryFailure(Errors(), module_, "a procedure failed");
    }
  }

  const char* module_;
  std::atomic<ErrorClass*> errors_{nullptr};
};

}  // namespace korv::module

// Defines the four exports of the module NAME (written as a bare upper-case
// name, or a macro that expands to one). The module's source then defines the
// three bodies, with internal linkage so that modules loaded side by side never
// bind to each other's:
//
//   static void ModuleEntry(const char* first, const char* second, std::int16_t procedure);
//   static void ModuleInit(korv::ErrorClass* errors, korv::INIClass* settings);
//   static void ModuleKill();
//
// The exports journal INIT, KILL and every entry call (journal.h) before the
// body runs, hand the body empty texts for null pointers, keep the error
// manager for ModuleErrors() and catch what the bodies throw.
#define KORV_MODULE_DEFINE(NAME) KORV_MODULE_DEFINE_EXPANDED(NAME)
#define KORV_MODULE_DEFINE_EXPANDED(NAME)                                                          \
  static void ModuleEntry(const char* first, const char* second, std::int16_t procedure);          \
  static void ModuleInit(korv::ErrorClass* errors, korv::INIClass* settings);                      \
  static void ModuleKill();                                                                        \
  namespace {                                                                                      \
  constinit korv::module::Boundary korvModuleBoundary(#NAME);                                      \
  }                                                                                                \
  [[maybe_unused]] static korv::ErrorClass* ModuleErrors() { return korvModuleBoundary.Errors(); } \
  extern "C" KORV_MODULE_EXPORT void NAME(const char* first, const char* second,                   \
                                          std::int16_t procedure) noexcept {                       \
    const char* firstText = first ? first : "";                                                    \
    const char* secondText = second ? second : "";                                                 \
    korvModuleBoundary.Guard("procedure", procedure, [&] {                                         \
      korv::journal::WriteCall(#NAME, procedure, firstText, secondText);                           \
      ModuleEntry(firstText, secondText, procedure);                                               \
    });                                                                                            \
  }                                                                                                \
  extern "C" KORV_MODULE_EXPORT void NAME##_INIT(korv::ErrorClass* errors,                         \
                                                 korv::INIClass* settings) noexcept {              \
    korvModuleBoundary.SetErrors(errors);                                                          \
    korvModuleBoundary.Guard("INIT", std::nullopt, [&] {                                           \
      korv::journal::WriteStep(#NAME, korv::journal::Step::Init);                                  \
      ModuleInit(errors, settings);                                                                \
    });                                                                                            \
  }                                                                                                \
  extern "C" KORV_MODULE_EXPORT void NAME##_KILL() noexcept {                                      \
    korvModuleBoundary.Guard("KILL", std::nullopt, [] {                                            \
      korv::journal::WriteStep(#NAME, korv::journal::Step::Kill);                                  \
      ModuleKill();                                                                                \
    });                                                                                            \
    korvModuleBoundary.SetErrors(nullptr);                                                         \
  }                                                                                                \
  extern "C" KORV_MODULE_EXPORT std::int32_t NAME##_ABI_VERSION() noexcept { return KORV_MODULE_ABI_VERSION; }
