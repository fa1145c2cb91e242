// The least a command-line job must do, for job_bench to measure the launcher
// against: start a Qt program without a display (QCoreApplication, as
// korvapp does for a job) and verify one password against a hash made with
// the installation's default cost (libsodium's interactive cost), then end.
#include <QCoreApplication>

#include <sodium.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc < 3 || sodium_init() < 0) {
    std::fputs("usage: empty_job HASH PASSWORD\n", stderr);
    return 2;
  }
  return crypto_pwhash_str_verify(argv[1], argv[2], std::strlen(argv[2])) == 0 ? 0 : 1;
}
