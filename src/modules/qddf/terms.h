// GV::CTERMS: showing an error or a notice to the user.
#pragma once

#include <cstdint>
#include <string_view>

namespace qddf {

class CDRXTERMS {
 public:
  // Shows `text` in a message box captioned "Korvalin" with one OK button.
  // Severity picks the icon: 1 information, 2 error, 3 warning, anything
  // else error. The last two arguments are kept for callers that pass them
  // (always 0 today) and do not change what is shown. Returns the button.
  std::int32_t ERRMSG(std::int16_t severity, std::string_view text, std::int32_t first = 0,
                      std::int32_t second = 0);
};

}  // namespace qddf
