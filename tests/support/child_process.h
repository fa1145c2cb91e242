// Running a program of the build from a test that has threads of its own.
//
// QProcess starts its child with a clone the thread checker does not follow,
// and the child's first steps then spoil the checker's record of the
// starting thread: from then on it misses that thread's locks and reports
// races under mutexes that are held. posix_spawn goes through the C library,
// where the checker follows it. Tests that run a program before starting
// runtime threads (the demo installation's korvadmin) use this.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/wait.h"

extern char** environ;

namespace korv::test {

struct ChildRun {
  int status = -1;     // the exit status; -1 when it did not start, crashed or overran the deadline
  std::string output;  // standard output and standard error together
};

// Runs `program` with `arguments`, its output going to `outputFile`, and waits
// for it to end.
inline ChildRun RunChild(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& outputFile, std::chrono::milliseconds deadline = kDeadline) {
  ChildRun run;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return run;
  int status = 0;
  const bool ended = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, deadline);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  } else if (WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  }
  std::ifstream in(outputFile, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  run.output = text.str();
  return run;
}

}  // namespace korv::test
