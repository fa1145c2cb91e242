// The settings object: named values in sections, kept either in the per-user
// registry store (under one key, each section a sub key) or in an INI file.
//
// The launcher has one (AppSettings) and hands it to every module. It is
// shared by all threads, so it guards itself with a lock. Updates are written
// through at once, so nothing is lost if the process dies; an update the store
// refused is kept and tried again by Flush, the closing call made once the
// user has finished.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace korv {

class INIClass {
 public:
  enum Kind : std::int32_t {
    KIND_INI_FILE = 0,
    KIND_REGISTRY = 1,
  };
  // The registry root of the current user; the only root the launcher uses.
  static constexpr std::uint32_t ROOT_CURRENT_USER = 0x80000001u;

  // `keyOrFile`: the registry key (e.g. Software\Vrim Software\Korvalin) or the INI file's path.
  void Init(std::string keyOrFile, std::int32_t kind = KIND_INI_FILE, std::uint32_t root = ROOT_CURRENT_USER);
  void Kill();

  std::string Fetch(const std::string& section, const std::string& name,
                    const std::string& fallback = {}) const;
  // False when the store refused it; the value is then kept for Flush.
  bool Update(const std::string& section, const std::string& name, const std::string& value);
  // Writes whatever earlier updates could not write; true when nothing is left pending.
  bool Flush();

  std::string Key() const;
  std::int32_t StorageKind() const;
  bool Initialised() const;
  std::size_t Pending() const;

 private:
  bool WriteLocked(const std::string& section, const std::string& name, const std::string& value) const;

  mutable std::mutex mutex_;
  std::string key_;
  std::int32_t kind_ = KIND_INI_FILE;
  bool initialised_ = false;
  std::map<std::pair<std::string, std::string>, std::string> pending_;
};

}  // namespace korv
