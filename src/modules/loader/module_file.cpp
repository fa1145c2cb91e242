#include "modules/loader/module_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__APPLE__)
#include <mach-o/dyld.h>
#include <vector>
#endif

namespace korv {
namespace {

std::filesystem::path ProgramPath() {
#if defined(_WIN32)
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
#elif defined(__APPLE__)
  std::uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);
  std::vector<char> buffer(size + 1, '\0');
  if (_NSGetExecutablePath(buffer.data(), &size) != 0) return {};
  std::error_code error;
  auto path = std::filesystem::canonical(buffer.data(), error);
  return error ? std::filesystem::path(buffer.data()) : path;
#else
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
#endif
}

}  // namespace

std::string ProgramFolder() {
  const std::filesystem::path program = ProgramPath();
  // Without the program's own path (an unusual /proc setup), the current
  // folder is the best guess left; what is looked for there names the folder.
  std::error_code error;
  return (program.empty() ? std::filesystem::current_path(error) : program.parent_path()).string();
}

std::string ModuleFileName(std::string_view name) {
#if defined(_WIN32)
  return std::string(name) + ".dll";
#else
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
#if defined(__APPLE__)
  return "lib" + lower + ".dylib";
#else
  return "lib" + lower + ".so";
#endif
#endif
}

std::string DefaultModulesFolder() {
  const std::filesystem::path folder(ProgramFolder());
  std::error_code error;
  const std::filesystem::path beside = folder / "modules";
  if (std::filesystem::is_directory(beside, error)) return beside.string();
  // An installed launcher: bin/korvapp with its modules under lib/korvalin/modules.
  const std::filesystem::path installed = (folder / KORV_BIN_TO_MODULES_DIR).lexically_normal();
  if (std::filesystem::is_directory(installed, error)) return installed.string();
  return beside.string();
}

}  // namespace korv
