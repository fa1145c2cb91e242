/*
 * Turns a result code into one sentence about why the database is unusable, by combining three
 * sources: the set-up failure kept process-wide behind a mutex, the state of the database path on
 * disk now, and the text recorded with the code. The set-up failure counts only while no database
 * file is known. Once there is one, the path is examined afresh at each call, so the sentence can
 * reflect a change made since the failure.
 */
#include "modules/qddf/database_problem.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "modules/qddf/installation.h"
#include "modules/qddf/result.h"
#include "platform/classes/error_class.h"

namespace qddf {
namespace {

struct InstallationProblem {
  std::mutex mutex;
  std::int32_t code = kOk;
  std::string text;
};

InstallationProblem& Problem() {
  // Made at the first call, which C++ guarantees happens once even when several threads arrive
  // together.
  static InstallationProblem problem;
  return problem;
}

}  // namespace

bool IsDatabaseProblem(std::int32_t code) noexcept {
  switch (code) {
    case kBusy:
    case kDatabaseError:
    case kNotSupported:
    case kNoInstallation:
    case kNoDatabase:
      return true;
    default:
      return false;
  }
}

void SetInstallationProblem(std::int32_t code, std::string text) {
  InstallationProblem& problem = Problem();
  std::lock_guard lock(problem.mutex);
  // An empty text stores kOk whatever code came with it, and kOk is what DatabaseProblemText takes
  // as no problem.
  problem.code = text.empty() ? kOk : code;
  problem.text = std::move(text);
}

std::string DatabaseProblemText(std::int32_t code, std::string_view recorded) {
  const std::string file = DatabaseFile();
  if (file.empty()) {
    InstallationProblem& problem = Problem();
    // Held until the returned sentence is built, since another thread may replace the text
    // meanwhile.
    std::lock_guard lock(problem.mutex);
    if (problem.code != kOk) return "the database cannot be used: " + problem.text;
    return "the database cannot be used: " + std::string(recorded.empty() ? Describe(code) : recorded);
  }
  const std::string database = "the database " + file;
  std::error_code error;
  // With the error_code argument a failed look-up comes back as a status instead of an exception.
  const std::filesystem::file_status status = std::filesystem::status(file, error);
  switch (code) {
    case kBusy:
      return database + " is busy: another program holds it";
    case kNoDatabase:
      if (!std::filesystem::exists(status)) return database + " cannot be opened: there is no such file";
      if (std::filesystem::is_directory(status)) return database + " cannot be opened: it is a folder";
      return database + " is not a Korvalin database";
    default:
      if (std::filesystem::is_directory(status)) return database + " cannot be opened: it is a folder";
      // Catches a path such as a socket or a device, where the recorded text would hide the real
      // cause.
      if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        return database + " cannot be opened: it is not a regular file";
      }
      return database + " cannot be opened: " + std::string(recorded.empty() ? Describe(code) : recorded);
  }
}

std::string ThreadDatabaseProblemText(std::int32_t code) {
  const korv::ErrorStatusClass* status = korv::ThreadErrorStatus();
  // A status left by a different failure has another code; its text is dropped, and the empty
  // string makes DatabaseProblemText fall back to Describe(code).
  return DatabaseProblemText(code,
                             status != nullptr && status->Code() == code ? status->Text() : std::string());
}

}  // namespace qddf
