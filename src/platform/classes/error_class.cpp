/*
 * Keeps the last error of each runtime thread and shows reported errors to the user. Thread hooks
 * create and free the per-thread record, so a report finds one only on threads started after the
 * hooks were installed. The manager's procedure name is shared between threads under a lock and
 * goes into the title of the message.
 */
#include "platform/classes/error_class.h"

#include "platform/runtime/translation.h"

#include "platform/runtime/runtime.h"
#include "platform/runtime/thread.h"

#include <atomic>
#include <memory>

namespace korv {
namespace {

thread_local std::unique_ptr<ErrorStatusClass> tErrorStatus;

}  // namespace

void ErrorStatusClass::SetError(std::int32_t code, std::string text) {
  code_ = code;
  text_ = std::move(text);
}

void ErrorStatusClass::Clear() {
  code_ = 0;
  text_.clear();
}

void InstallThreadErrorStatus() {
  static std::once_flag once;
  std::call_once(once, [] {
    AddThreadStartHook([](ThreadNumber) { tErrorStatus = std::make_unique<ErrorStatusClass>(); });
    AddThreadEndHook([](ThreadNumber) { tErrorStatus.reset(); });
  });
}

ErrorStatusClass* ThreadErrorStatus() { return tErrorStatus.get(); }

void ErrorClass::Init(ErrorStatusClass* status) {
  std::lock_guard lock(mutex_);
  status_ = status;
}

void ErrorClass::Kill() {
  std::lock_guard lock(mutex_);
  status_ = nullptr;
  procedureName_.clear();
}

void ErrorClass::SetProcedureName(std::string name) {
  std::lock_guard lock(mutex_);
  procedureName_ = std::move(name);
}

std::string ErrorClass::ProcedureName() const {
  std::lock_guard lock(mutex_);
  return procedureName_;
}

void ErrorClass::Report(std::int32_t code, const std::string& text) {
  // A thread without a status still gets the message; only the record is skipped.
  if (ErrorStatusClass* status = ThreadErrorStatus()) status->SetError(code, text);
  // ProcedureName takes and releases the lock itself, so the lock is not held while the message is
  // up.
  const std::string where = ProcedureName();
  Message(text, where.empty() ? Tr("ErrorClass", "Error") : Fill(Tr("ErrorClass", "Error in %1"), {where}),
          MessageIcon::Error);
}

}  // namespace korv
