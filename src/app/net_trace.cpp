/*
 * Writes the start and closing banners to standard error when the command line asks for them. Both
 * banner functions test the switches first, then send their lines one by one through
 * NetDebugTrace, which does no such test itself. They read the process-wide command line, so it
 * must be set before either runs.
 */
#include "app/net_trace.h"

#include "platform/runtime/command_line.h"

#include <cstdio>
#include <mutex>

namespace app {
namespace {

constexpr const char* kTemplateVersion = "[Nettalk Template] NetTalk Template version 9.08";

// Clang also defines __GNUC__, so it has to be tested first or it would be named as GCC.
std::string CompilerName() {
#if defined(__clang__)
  return "Clang " + std::to_string(__clang_major__) + "." + std::to_string(__clang_minor__) + "." +
         std::to_string(__clang_patchlevel__);
#elif defined(__GNUC__)
  return "GCC " + std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__) + "." +
         std::to_string(__GNUC_PATCHLEVEL__);
#elif defined(_MSC_VER)
  return "MSVC " + std::to_string(_MSC_VER);
#else
  return "an unknown C++ compiler";
#endif
}

}  // namespace

void NetDebugTrace(const std::string& text) {
  // A trace the user switched on is the program's output: written plainly,
  // whatever the logging rules say.
  static std::mutex mutex;
  // Keeps a line and its flush together when several threads trace; the lock is released between
  // the lines of a banner.
  std::lock_guard lock(mutex);
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

void NetCloseCallBackWindow() {}

bool NetTraceWanted(const korv::CommandLine& commandLine) {
  // Tested first so that it wins: /netall together with /netnolog gives false.
  if (commandLine.Has("/netnolog")) return false;
  for (const char* name : {"/nettalklog", "/nettalklogerrors", "/neterrors", "/netall"}) {
    if (commandLine.Has(name)) return true;
  }
  return false;
}

std::string DevelopmentSystemLine() {
  return "[Nettalk Template] NetTalk Template using " + CompilerName() + " 10000";
}

void WriteStartBanner() {
  if (!NetTraceWanted(korv::CommandLine::Process())) return;
  NetDebugTrace(kTemplateVersion);
  NetDebugTrace(DevelopmentSystemLine());
  NetDebugTrace("[Nettalk Template] NetTalk Object version 9.08");
  NetDebugTrace("[Nettalk Template] ABC Template Chain");
}

void WriteClosingBanner() {
  if (!NetTraceWanted(korv::CommandLine::Process())) return;
  NetDebugTrace(kTemplateVersion);
  NetDebugTrace(DevelopmentSystemLine());
  NetDebugTrace("[Nettalk Template] Closing Down NetTalk (Object) version 9.08");
}

}  // namespace app
