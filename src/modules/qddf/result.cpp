/*
 * Turns a result code into fixed English wording; Report in system.cpp falls back on it when a
 * failure brings no text of its own.
 */
#include "modules/qddf/result.h"

namespace qddf {

// Takes a plain integer, not a Result, so a value outside the enum is accepted and ends in the
// default branch. Each view refers to a string literal, so it stays valid for the whole run.
std::string_view Describe(std::int32_t result) noexcept {
  switch (result) {
    case kOk:
      return "no error";
    case kNotFound:
      return "record not found";
    case kEndOfFile:
      return "end of file";
    case kNotOpen:
      return "file not open";
    case kBusy:
      return "database busy: another user holds a lock";
    case kDatabaseError:
      return "database error";
    case kNotPositioned:
      return "read in key order without a starting position";
    case kWrongKey:
      return "key of another file";
    case kNotSupported:
      return "database driver not supported";
    case kNoInstallation:
      return "installation folder not set";
    case kNoDatabase:
      return "no Korvalin database";
    case kUserNotFound:
      return "unknown or disabled user";
    case kWrongPassword:
      return "wrong password";
    case kHashFailed:
      return "password could not be hashed";
    case kUnreachable:
      return "database server cannot be reached";
    case kDatabaseExists:
      return "the database holds Korvalin tables already";
    default:
      return "unknown error";
  }
}

}  // namespace qddf
