// From exec to the log-in window on the screen: korvapp started on an
// installation against an empty QMainWindow program, in turns, on the X
// server of DISPLAY (start it under xvfb-run). Each round starts the program,
// waits for the X server to map its window (the launcher's log-in window, not
// its splash; the empty program's only window), and closes it again with
// SIGTERM. It prints the medians, the fastest rounds and their ratios.
//
//   startup_bench [--rounds N] [--home DIR] [--korvapp PATH] [--empty PATH] [--before PATH]
//
// --before names another build of korvapp (the one before a change), started
// in the same turns, so that both builds are measured against the same empty
// program under the same load.
#include <xcb/xcb.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The log-in window's caption holds this; the splash's does not.
constexpr const char* kLoginCaption = "Login";

struct Options {
  int rounds = 21;
  std::string home;
  std::string korvapp;
  std::string empty;
  std::string before;
};

std::string Sibling(const char* self, const std::string& name) {
  std::string path = self;
  const auto slash = path.rfind('/');
  return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + name;
}

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  options.korvapp = Sibling(argv[0], "korvapp");
  options.empty = Sibling(argv[0], "empty_window");
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    const char* value = argv[i + 1];
    if (key == "--rounds")
      options.rounds = std::max(1, std::atoi(value));
    else if (key == "--home")
      options.home = value;
    else if (key == "--korvapp")
      options.korvapp = value;
    else if (key == "--empty")
      options.empty = value;
    else if (key == "--before")
      options.before = value;
    else
      return std::nullopt;
  }
  if (options.home.empty()) return std::nullopt;
  return options;
}

std::string WindowName(xcb_connection_t* x, xcb_window_t window) {
  xcb_get_property_cookie_t cookie =
      xcb_get_property(x, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(x, cookie, nullptr);
  if (reply == nullptr) return {};
  std::string name(static_cast<const char*>(xcb_get_property_value(reply)),
                   static_cast<std::size_t>(xcb_get_property_value_length(reply)));
  std::free(reply);
  return name;
}

// Starts the program and waits until the X server maps a top-level window
// whose name holds `caption` (any window when it is empty). The time from
// exec to that map, or nothing when the program ended first or took longer
// than 20 seconds.
std::optional<double> TimeToWindow(xcb_connection_t* x, const std::vector<std::string>& command,
                                   const std::string& caption) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    // What the programs say is not part of the measure.
    freopen("/dev/null", "w", stderr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  std::optional<double> seconds;
  const int fd = xcb_get_file_descriptor(x);
  while (!seconds && Clock::now() - start < std::chrono::seconds(20)) {
    xcb_generic_event_t* event = xcb_poll_for_event(x);
    if (event == nullptr) {
      if (waitpid(child, nullptr, WNOHANG) == child) return std::nullopt;
      fd_set read;
      FD_ZERO(&read);
      FD_SET(fd, &read);
      timeval wait{0, 10000};
      select(fd + 1, &read, nullptr, nullptr, &wait);
      continue;
    }
    if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
      const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
      const auto at = Clock::now();
      if (caption.empty() || WindowName(x, map->window).find(caption) != std::string::npos) {
        seconds = std::chrono::duration<double>(at - start).count();
      }
    }
    std::free(event);
  }
  kill(child, SIGTERM);
  for (int i = 0; i < 500 && waitpid(child, nullptr, WNOHANG) != child; ++i) usleep(10000);
  if (waitpid(child, nullptr, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  // Events of the window going away belong to this round, not the next.
  xcb_flush(x);
  while (xcb_generic_event_t* event = xcb_poll_for_event(x)) std::free(event);
  return seconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: %s --home DIR [--rounds N] [--korvapp PATH] [--empty PATH] [--before PATH]\n",
                 argv[0]);
    return 2;
  }
  xcb_connection_t* x = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(x)) {
    std::fprintf(stderr, "startup_bench: no X server (run it under xvfb-run -a)\n");
    return 2;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(x);
  setenv("LC_ALL", "C", 1);

  // The programs of each turn: the launcher, its build before a change when
  // asked for, and the empty program.
  struct Program {
    const char* label;
    std::vector<std::string> command;
    const char* caption;
    std::vector<double> times;
  };
  std::vector<Program> programs;
  programs.push_back(
      {"korvapp, log-in window", {options->korvapp, "home=" + options->home}, kLoginCaption, {}});
  if (!options->before.empty())
    programs.push_back(
        {"korvapp before, log-in", {options->before, "home=" + options->home}, kLoginCaption, {}});
  programs.push_back({"empty QMainWindow", {options->empty}, "", {}});
  // One of each first, unmeasured: the files they read are then in the cache.
  for (const Program& program : programs) TimeToWindow(x, program.command, program.caption);
  for (int round = 0; round < options->rounds; ++round) {
    for (Program& program : programs) {
      const std::optional<double> time = TimeToWindow(x, program.command, program.caption);
      if (!time) {
        std::fprintf(stderr, "startup_bench: %s showed no window\n", program.command.front().c_str());
        return 1;
      }
      program.times.push_back(*time);
    }
  }
  const Program& empty = programs.back();
  const double eMedian = Median(empty.times);
  const double eMin = *std::min_element(empty.times.begin(), empty.times.end());
  std::printf("exec to window mapped, %d rounds in turns\n", options->rounds);
  std::printf("%-26s %10s %10s %12s %10s\n", "", "median ms", "min ms", "ratio median", "ratio min");
  for (const Program& program : programs) {
    const double median = Median(program.times);
    const double min = *std::min_element(program.times.begin(), program.times.end());
    std::printf("%-26s %10.1f %10.1f %12.2f %10.2f\n", program.label, median * 1000, min * 1000,
                median / eMedian, min / eMin);
  }
  xcb_disconnect(x);
  return 0;
}
