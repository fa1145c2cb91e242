// Starting other programs and asking the desktop to open things for the user
// (a document, a web address, another program named by a menu entry).
//
// Nothing here goes through a command interpreter: a program and its
// arguments are handed to the system as a list, so text from users' menus
// and settings files can never be read as shell syntax.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korv {

// Starts `program` detached with exactly these arguments. `program` is a path,
// or a bare name looked up on PATH. True when it started.
bool RunProgram(const std::string& program, const std::vector<std::string>& arguments);

// Opens `text` the way the desktop would: a program, a document or an address.
//  - Windows: ShellExecute with `text` as the file.
//  - Elsewhere: when `text`, exactly as given (leading and inner blanks
//    belong to the name), is the path of an executable file, or a bare name of
//    one on PATH, that program is started; otherwise `text` is handed as a
//    single argument to xdg-open.
// True when the program or xdg-open started; false when neither could.
//
// The Windows shell tells the user itself when it cannot open something;
// xdg-open only writes to its standard error. So ShellOpen waits for xdg-open
// on a thread of its own and hands a failure to the desktop-failure reporter,
// as it does when xdg-open is not there at all.
bool ShellOpen(const std::string& text);

// Tells the user that the desktop could not do `what` ("open \"x\"") and
// why, through the reporter the program set; with none set, nothing is said.
// `what` and `why` are sentences' parts, e.g. "open \"mailto:x\"" and "no
// program on this computer is set up to open it". Any thread.
using DesktopFailureReporter = std::function<void(const std::string& what, const std::string& why)>;
void SetDesktopFailureReporter(DesktopFailureReporter reporter);
void ReportDesktopFailure(const std::string& what, const std::string& why);

// The xdg-open runs of ShellOpen still under way: started, and not yet
// ended and judged (a failure handed to the reporter). Once a run is no
// longer counted here, what it has not reported it will not report.
std::size_t DesktopOpensUnderWay();

// The full path of the executable `name` on PATH; nullopt when there is none.
std::optional<std::string> FindProgram(const std::string& name);

}  // namespace korv
