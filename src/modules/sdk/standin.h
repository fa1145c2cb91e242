// The stand-in procedures of a feature module, for a module that owns some
// procedures itself and leaves the others as the launcher's stand-in modules
// have them (the alarm thread of QDTX3 305, the send-mail job of QDTX 500, the
// menu's Exit, the small window that names any other procedure, ...).
//
// They are the launcher's own stand-in source (feature_module.cpp), compiled
// into the module with KORV_FEATURE_MODULE set to the module's name; the
// SDK's korvalin_add_module(NAME ... STANDIN) does that. The module's exports
// call them from its own bodies:
//
//   static void ModuleEntry(const char* first, const char* second, std::int16_t procedure) {
//     if (procedure == 111) return ChangePassword();
//     korv::standin::Entry(first, second, procedure);
//   }
//   static void ModuleInit(korv::ErrorClass* e, korv::INIClass* s) { korv::standin::Init(e, s); }
//   static void ModuleKill() { /* end the module's own windows */ korv::standin::Kill(); }
//
// They run on the calling thread and may throw, as the bodies of
// KORV_MODULE_DEFINE may; the module's exports catch what they let out.
#pragma once

#include <cstdint>

namespace korv {
class ErrorClass;
class INIClass;
}  // namespace korv

namespace korv::standin {

void Init(korv::ErrorClass* errors, korv::INIClass* settings);
void Kill();
void Entry(const char* first, const char* second, std::int16_t procedure);

}  // namespace korv::standin
