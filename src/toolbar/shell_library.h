// The shell library's open call: hands a program, document or address to the
// operating system's shell, as an external-program button asks for it.
//
// The text goes to the shell as one piece, exactly as given (leading and
// inner blanks belong to the name); no command interpreter ever reads it, so
// a user's program text cannot run anything but what it names.
#pragma once

#include <cstdint>
#include <string_view>

namespace toolbar {

// `windowHandle` names the window the request comes from (its window id);
// the desktops the launcher runs on open the text without a parent window.
// True when the shell took the request.
bool DRXAPI_SHELLEXECUTE2(std::int32_t windowHandle, std::string_view text);

}  // namespace toolbar
