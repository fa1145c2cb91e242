#include "modules/qdsub1/user_id.h"

#include <filesystem>

#include "modules/qddf/gv.h"
#include "platform/core/text.h"

namespace qdsub1 {

bool IsSafeUserId(std::string_view userId) {
  const std::string_view id = korv::ClipRight(userId);
  if (id.empty() || id.front() == '.') return false;
  if (id.find("..") != std::string_view::npos) return false;
  for (const char c : id) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

std::optional<std::string> UserIniPath(std::string_view dataPath, std::string_view userId) {
  if (!IsSafeUserId(userId)) return std::nullopt;
  const std::string_view folder = korv::ClipRight(dataPath);
  if (folder.empty()) return std::nullopt;
  constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);
  std::string path(folder);
  // The data path ends in a separator; one written without it still names the folder.
  if (path.back() != kSeparator) path += kSeparator;
  path += "users";
  path += kSeparator;
  path += korv::ClipRight(userId);
  path += ".ini";
  // A cut path would name another file.
  if (path.size() > GV::USERINI.size()) return std::nullopt;
  return path;
}

}  // namespace qdsub1
