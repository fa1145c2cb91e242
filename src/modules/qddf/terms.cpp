/*
 * Shows a text to the user in a message box, with an icon chosen from a numeric severity, and
 * hands back the box's answer.
 */
#include "modules/qddf/terms.h"

#include <string>

#include "platform/runtime/runtime.h"

namespace qddf {
namespace {

constexpr const char* kCaption = "Korvalin";

korv::MessageIcon IconFor(std::int16_t severity) {
  switch (severity) {
    case 1:
      return korv::MessageIcon::Information;
    case 3:
      return korv::MessageIcon::Warning;
    default:
      return korv::MessageIcon::Error;
  }
}

}  // namespace

std::int32_t CDRXTERMS::ERRMSG(std::int16_t severity, std::string_view text, std::int32_t, std::int32_t) {
  // A string_view need not end in a null, so the text is copied into a string.
  return korv::Message(std::string(text), kCaption, IconFor(severity), korv::BUTTON_OK);
}

}  // namespace qddf
