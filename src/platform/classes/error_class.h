// Error reporting shared by every window and module: the error manager (one
// for the process) and the error status (one per runtime thread).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace korv {

// The last error seen on one runtime thread. Made as the thread starts and
// destroyed as it ends (InstallThreadErrorStatus); only its own thread uses it.
class ErrorStatusClass {
 public:
  void SetError(std::int32_t code, std::string text);
  void Clear();
  std::int32_t Code() const { return code_; }
  const std::string& Text() const { return text_; }

 private:
  std::int32_t code_ = 0;
  std::string text_;
};

// Registers the thread start and end hooks that give every runtime thread its
// own ErrorStatusClass. Call once, before the first thread starts.
void InstallThreadErrorStatus();
// The calling thread's error status; nullptr on a thread without one.
ErrorStatusClass* ThreadErrorStatus();

// The process's error manager. Window procedures name themselves on it
// (SetProcedureName) so that a report says where it came from. Shared by all
// threads, so it guards its name with a lock.
class ErrorClass {
 public:
  void Init(ErrorStatusClass* status);
  void Kill();
  // Without a name (or with an empty one) the current name is removed.
  void SetProcedureName(std::string name = {});
  std::string ProcedureName() const;
  // Records the error on the calling thread's status and shows it to the user.
  void Report(std::int32_t code, const std::string& text);

 private:
  mutable std::mutex mutex_;
  ErrorStatusClass* status_ = nullptr;
  std::string procedureName_;
};

}  // namespace korv
