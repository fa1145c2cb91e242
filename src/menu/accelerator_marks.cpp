#include "menu/accelerator_marks.h"

#include "platform/core/text.h"

namespace menu {

std::string RemoveAcceleratorMarks(std::string_view text) {
  std::string result(text.size(), ' ');
  result.resize(RemoveAcceleratorMarks(text, result.data()));
  return result;
}

std::size_t RemoveAcceleratorMarks(std::string_view text, char* shown) {
  const std::string_view clipped = korv::ClipRight(text);
  std::size_t length = 0;
  for (std::size_t i = 0; i < clipped.size(); ++i) {
    if (clipped[i] != '&') {
      shown[length++] = clipped[i];
    } else if (i + 1 == clipped.size()) {
      // A mark at the very end is dropped.
    } else if (clipped[i + 1] == '&') {
      shown[length++] = '&';  // a doubled mark is a literal "&"
      ++i;
    } else {
      shown[length++] = clipped[++i];  // the marked character, not looked at again
    }
  }
  return korv::ClipRight(std::string_view(shown, length)).size();
}

}  // namespace menu
