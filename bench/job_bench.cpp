// A cmd=GENINV job of korvapp against the demo installation, without a
// display, measured from outside as a calling program sees it: the whole
// process from exec to its end, and its peak resident memory (what
// /usr/bin/time -v reports as "Maximum resident set size"). Beside it runs
// empty_job, a Qt program that only starts and verifies one password hash of
// the same cost. The two run in turns, round after round, and the medians
// are compared.
//
//   job_bench [--rounds N] [--korvapp PATH] [--baseline PATH] [--home DIR]
//
// Without --home it makes a demo installation with korvadmin (beside
// korvapp) in a temporary folder and removes it afterwards.
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Run {
  double ms = 0;
  double peakMiB = 0;
  int status = -1;
};

// Runs `arguments` with the environment `environment`, standard output and
// error thrown away.
Run Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  Run run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return run;
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : (n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

// The value after `--key`, or `fallback`.
std::string Option(int argc, char** argv, const std::string& key, const std::string& fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (argv[i] == "--" + key) return argv[i + 1];
  }
  return fallback;
}

std::string StoredHash(const std::string& database, const char* user) {
  sqlite3* db = nullptr;
  std::string hash;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT password_hash FROM users WHERE user_id = ?", -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, user, -1, SQLITE_STATIC);
    if (sqlite3_step(statement) == SQLITE_ROW)
      hash = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return hash;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path self = fs::canonical("/proc/self/exe").parent_path();
  const int rounds = std::max(1, std::atoi(Option(argc, argv, "rounds", "15").c_str()));
  const std::string korvapp = Option(argc, argv, "korvapp", (self / "korvapp").string());
  const std::string baseline = Option(argc, argv, "baseline", (self / "empty_job").string());
  std::string home = Option(argc, argv, "home", "");
  fs::path made;
  if (home.empty()) {
    char pattern[] = "/tmp/job_bench.XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    made = pattern;
    home = (made / "demo").string();
    const std::string admin = (fs::path(korvapp).parent_path() / "korvadmin").string();
    if (Spawn({admin, "init", home, "--demo"}, {"PATH=/usr/bin:/bin"}).status != 0) {
      std::fprintf(stderr, "job_bench: %s init %s --demo failed\n", admin.c_str(), home.c_str());
      return 1;
    }
  }
  const std::string hash = StoredHash(home + "/korvalin.db", "DEMO");
  if (hash.empty()) {
    std::fprintf(stderr, "job_bench: no user DEMO in %s/korvalin.db\n", home.c_str());
    return 1;
  }

  // No display, as a job started by a server program has.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    bool keep = true;
    for (const char* drop :
         {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "KORVALIN_", "XDG_RUNTIME_DIR="}) {
      if (text.rfind(drop, 0) == 0) keep = false;
    }
    if (keep) environment.push_back(text);
  }
  const std::vector<std::string> job{korvapp,   "cmd=GENINV", "id=DEMO",
                                     "pw=demo", "db=DEMO01",  "home=" + home};
  const std::vector<std::string> least{baseline, hash, "demo"};

  std::vector<double> jobMs, jobMiB, leastMs, leastMiB;
  for (int round = 0; round < rounds; ++round) {
    // In turns, and which goes first changes each round.
    for (int turn = 0; turn < 2; ++turn) {
      const bool runJob = (turn == 0) == (round % 2 == 0);
      const Run run = Spawn(runJob ? job : least, environment);
      if (run.status != 0) {
        std::fprintf(stderr, "job_bench: %s ended with status %d\n", runJob ? "the job" : "empty_job",
                     run.status);
        return 1;
      }
      (runJob ? jobMs : leastMs).push_back(run.ms);
      (runJob ? jobMiB : leastMiB).push_back(run.peakMiB);
    }
  }
  if (!made.empty()) fs::remove_all(made);

  const double jobTime = Median(jobMs), leastTime = Median(leastMs);
  const double jobPeak = Median(jobMiB), leastPeak = Median(leastMiB);
  std::printf("%d rounds, medians (min)\n", rounds);
  std::printf("%-28s %10s %10s\n", "", "wall ms", "peak MiB");
  std::printf("%-28s %5.1f (%5.1f) %6.1f\n", "korvapp cmd=GENINV", jobTime,
              *std::min_element(jobMs.begin(), jobMs.end()), jobPeak);
  std::printf("%-28s %5.1f (%5.1f) %6.1f\n", "empty Qt program + 1 hash", leastTime,
              *std::min_element(leastMs.begin(), leastMs.end()), leastPeak);
  std::printf("%-28s %9.2fx %9.2fx\n", "ratio", jobTime / leastTime, jobPeak / leastPeak);
  return 0;
}
