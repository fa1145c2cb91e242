// The twelve application modules the launcher works with, in the one order
// used for initialising them at start-up and for shutting them down at exit.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace korv {

enum class ModuleKind {
  Data,      // QDDF: linked into the launcher
  Services,  // QDSUB1: linked into the launcher
  Feature,   // loaded at start-up from the modules folder
};

struct ModuleListEntry {
  std::string_view name;  // the exact, upper-case module name, as its exports are named
  ModuleKind kind;
};

inline constexpr std::array<ModuleListEntry, 12> kModuleList{{
    {"QDDF", ModuleKind::Data},
    {"QDSUB1", ModuleKind::Services},
    {"QDTX", ModuleKind::Feature},
    {"QDR1", ModuleKind::Feature},
    {"QDTX2", ModuleKind::Feature},
    {"QDR2", ModuleKind::Feature},
    {"QDMAIL", ModuleKind::Feature},
    {"QDTX3", ModuleKind::Feature},
    {"QDR3", ModuleKind::Feature},
    {"QDTX4", ModuleKind::Feature},
    {"QDRSALES", ModuleKind::Feature},
    {"QDTX5", ModuleKind::Feature},
}};

inline constexpr std::size_t kFeatureModuleCount = 10;

}  // namespace korv
