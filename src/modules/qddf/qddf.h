// The data module's exports with C linkage: the lifecycle steps the launcher
// calls once at start-up and once at exit, and the module's entry. They are
// made by the module SDK's KORV_MODULE_DEFINE, which journals each call when
// KORVALIN_JOURNAL names a file and keeps exceptions on this side.
#pragma once

#include <cstdint>

namespace korv {
class ErrorClass;
class INIClass;
}  // namespace korv

#if defined(_WIN32)
#define QDDF_EXPORT __declspec(dllexport)
#else
#define QDDF_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

// Keeps the error manager and the settings object for the module's use and
// makes sure every runtime thread closes its files as it ends.
QDDF_EXPORT void QDDF_INIT(korv::ErrorClass* errors, korv::INIClass* settings) noexcept;
// Closes the calling thread's files.
QDDF_EXPORT void QDDF_KILL() noexcept;
// The module's entry; the data module has no procedures of its own to run,
// so a call is only journalled.
QDDF_EXPORT void QDDF(const char* first, const char* second, std::int16_t procedure) noexcept;
// The module boundary's version (modules/sdk/module_abi.h).
QDDF_EXPORT std::int32_t QDDF_ABI_VERSION() noexcept;
}

namespace qddf {
// What QDDF_INIT was given; nullptr before it and after QDDF_KILL.
korv::ErrorClass* ErrorManager();
korv::INIClass* Settings();
}  // namespace qddf
