// The services module's exports with C linkage, as the launcher registers
// them with its module table: the entry, the initialisation and the shutdown
// step. They are made by the module SDK's KORV_MODULE_DEFINE, which journals
// each call when KORVALIN_JOURNAL names a file and keeps exceptions on this
// side. The services themselves are C++ functions (services.h).
#pragma once

#include <cstdint>

#include "modules/qdsub1/export.h"

namespace korv {
class ErrorClass;
class INIClass;
}  // namespace korv

extern "C" {

// Keeps the error manager for reports of the module's own failures.
QDSUB1_EXPORT void QDSUB1_INIT(korv::ErrorClass* errors, korv::INIClass* settings) noexcept;
// Removes the temporary files the program made and has not removed yet, and
// closes the calling thread's files.
QDSUB1_EXPORT void QDSUB1_KILL() noexcept;
// The module's entry. No menu names a procedure of the services module; the
// launcher reaches it through its service functions, so a call is only
// journalled.
QDSUB1_EXPORT void QDSUB1(const char* first, const char* second, std::int16_t procedure) noexcept;
QDSUB1_EXPORT std::int32_t QDSUB1_ABI_VERSION() noexcept;
}
