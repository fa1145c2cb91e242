/*
 * Reads and writes named settings through one of two stores, the registry or an INI file, chosen
 * by Init. Update writes through at once and parks a refused value in a pending map, which Fetch
 * consults first and Flush retries. The public methods take the lock, which is not recursive, so
 * they must not call one another.
 */
#include "platform/classes/ini_class.h"

#include "platform/runtime/ini_file.h"
#include "platform/runtime/registry.h"

namespace korv {

void INIClass::Init(std::string keyOrFile, std::int32_t kind, std::uint32_t root) {
  std::lock_guard lock(mutex_);
  key_ = std::move(keyOrFile);
  kind_ = kind == KIND_REGISTRY ? KIND_REGISTRY : KIND_INI_FILE;
  initialised_ = true;
  // Updates refused by the previous store are dropped, not carried over to the new one.
  pending_.clear();
}

void INIClass::Kill() {
  std::lock_guard lock(mutex_);
  initialised_ = false;
}

std::string INIClass::Fetch(const std::string& section, const std::string& name,
                            const std::string& fallback) const {
  std::lock_guard lock(mutex_);
  if (!initialised_) return fallback;
  if (auto it = pending_.find({section, name}); it != pending_.end()) return it->second;
  if (kind_ == KIND_REGISTRY) {
    return Registry::Get(section.empty() ? key_ : key_ + "\\" + section, name).value_or(fallback);
  }
  return IniFile::Read(key_, section, name, fallback);
}

bool INIClass::WriteLocked(const std::string& section, const std::string& name,
                           const std::string& value) const {
  if (kind_ == KIND_REGISTRY) {
    return Registry::Put(section.empty() ? key_ : key_ + "\\" + section, name, value);
  }
  return IniFile::Write(key_, section, name, value) == IniWriteResult::Ok;
}

bool INIClass::Update(const std::string& section, const std::string& name, const std::string& value) {
  std::lock_guard lock(mutex_);
  if (!initialised_) return false;
  if (WriteLocked(section, name, value)) {
    // An older refused value must go, or a later Flush would overwrite this newer one with it.
    pending_.erase({section, name});
    return true;
  }
  pending_[{section, name}] = value;
  return false;
}

bool INIClass::Flush() {
  std::lock_guard lock(mutex_);
  // After Kill nothing is written; the result only tells whether refused values remain, since Kill
  // keeps them.
  if (!initialised_) return pending_.empty();
  for (auto it = pending_.begin(); it != pending_.end();) {
    it = WriteLocked(it->first.first, it->first.second, it->second) ? pending_.erase(it) : std::next(it);
  }
  return pending_.empty();
}

std::string INIClass::Key() const {
  std::lock_guard lock(mutex_);
  return key_;
}

std::int32_t INIClass::StorageKind() const {
  std::lock_guard lock(mutex_);
  return kind_;
}

bool INIClass::Initialised() const {
  std::lock_guard lock(mutex_);
  return initialised_;
}

std::size_t INIClass::Pending() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

}  // namespace korv
