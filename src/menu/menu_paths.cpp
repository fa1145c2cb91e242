/*
 * Builds paths below the system folder, refusing a bad name before any text is joined; MenuIniPath
 * checks the id, then SystemFilePath checks the finished name again.
 */
#include "menu/menu_paths.h"

#include "platform/core/text.h"

namespace menu {

bool IsPlainFileName(std::string_view name) {
  name = korv::ClipRight(name);
  if (name.empty() || name.front() == '.') return false;
  // The explicit length 4 keeps the NUL in the set; a view of the bare literal would end before
  // it.
  if (name.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos) return false;
  return name.find("..") == std::string_view::npos;
}

std::optional<std::string> SystemFilePath(std::string_view dataPath, std::string_view name) {
  dataPath = korv::ClipRight(dataPath);
  if (dataPath.empty() || !IsPlainFileName(name)) return std::nullopt;
  std::string path(dataPath);
  // The data path is kept with its closing separator; one written without it
  // still names the same folder.
  if (path.back() != '/' && path.back() != '\\') path += kPathSeparator;
  path += kSystemFolder;
  path += kPathSeparator;
  path += korv::ClipRight(name);
  return path;
}

std::optional<std::string> MenuIniPath(std::string_view dataPath, std::string_view userId) {
  if (!IsPlainFileName(userId)) return std::nullopt;
  // Clipped first, "ann  " gives "ann.ini"; "ann." passes the check above but is refused here as
  // "ann..ini".
  return SystemFilePath(dataPath, std::string(korv::ClipRight(userId)) + std::string(kMenuIniExtension));
}

}  // namespace menu
