// The networking pack's trace: banner lines written at start and at close when
// the user asks for them on the command line. The lines go to standard error.
#pragma once

#include <string>

namespace korv {
class CommandLine;
}

namespace app {

// Writes one line of the networking trace.
void NetDebugTrace(const std::string& text);
// Closes the networking pack's call-back window. The launcher opens none, so
// there is nothing for it to close; it stays one of the closing steps so that
// a pack that does open one is closed in the right place.
void NetCloseCallBackWindow();

// True when the banners are wanted: "/netnolog" is absent and at least one of
// "/nettalklog", "/nettalklogerrors", "/neterrors", "/netall" is present.
bool NetTraceWanted(const korv::CommandLine& commandLine);

// The development-system line: names the compiler that built the program.
std::string DevelopmentSystemLine();

void WriteStartBanner();
void WriteClosingBanner();

}  // namespace app
