// `korvadmin menu show USER`: the menu bar a user will see, as the
// launcher's own loader and builder make it on a frame nobody sees, printed
// as an indented tree: each entry's text (its accelerator marks taken out),
// its accelerator letter, and for an item the module and procedure it runs.
//
//   File                          F  001000
//     New Customer...             N  001010  qdtx 101
//     ----                           001005
//     Cut                         t  002010  (cut)
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "platform/runtime/window.h"
#include "tools/exit_status.h"

namespace korvadmin {

class LauncherSession;

struct MenuShowRequest {
  std::string userId;
  std::int16_t system = 7;
  std::optional<std::string> languageFile;  // instead of the user's own choice
};

Outcome ShowMenu(LauncherSession& session, const MenuShowRequest& request, std::ostream& out);

// The menu tree of `frame`'s menu bar as ShowMenu prints it, with the item
// rows of MenuManager's ITEMQ for the item numbers and procedures.
std::string MenuTreeText(const korv::Window& frame);

}  // namespace korvadmin
