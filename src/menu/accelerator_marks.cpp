#include "menu/accelerator_marks.h"

#include "platform/core/text.h"

namespace menu {

std::string RemoveAcceleratorMarks(std::string_view text) {
  std::string result;
  RemoveAcceleratorMarks(text, result);
  return result;
}

void RemoveAcceleratorMarks(std::string_view text, std::string& result) {
  result.assign(korv::ClipRight(text));
  if (result.find('&') == std::string::npos) return;
  // The scan runs over the positions of the original length; positions past
  // the shrinking text hold padding, which is never a mark.
  const std::size_t length = result.size();
  for (std::size_t j = 0; j < length && j < result.size(); ++j) {
    if (result[j] != '&') continue;
    if (j + 1 == korv::ClipRight(result).size()) {
      result.erase(j, 1);
    } else if (j + 1 < result.size() && result[j + 1] == '&') {
      result.erase(j + 1, 1);
    } else {
      result.erase(j, 1);
    }
  }
  result.resize(korv::ClipRight(result).size());
}

}  // namespace menu
