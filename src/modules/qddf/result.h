// Result codes of the data module. 0 is success; every failure has its own
// non-zero code so a caller can tell "no such record" from "the database is
// busy". Callers that only care whether it worked test for non-zero.
#pragma once

#include <cstdint>
#include <string_view>

namespace qddf {

enum Result : std::int32_t {
  kOk = 0,
  kNotFound = 1,         // a keyed read found no record with that key value
  kEndOfFile = 2,        // Next went past the last record in key order
  kNotOpen = 3,          // the file is not open on the calling thread
  kBusy = 4,             // another connection holds a lock for longer than the busy timeout
  kDatabaseError = 5,    // any other failure of the database (missing table, corrupt file, ...)
  kNotPositioned = 6,    // Next without a Set on the file since it was opened
  kWrongKey = 7,         // the key belongs to another file
  kNotSupported = 8,     // a database driver this build does not know
  kNoInstallation = 9,   // the installation folder is not known
  kNoDatabase = 10,      // the database file does not exist or has no Korvalin schema
  kUserNotFound = 11,    // no such user, or the user is switched off
  kWrongPassword = 12,   // the password does not match the user's stored hash
  kHashFailed = 13,      // the password could not be hashed (out of memory)
  kUnreachable = 14,     // the database server cannot be reached (down, restarting, network)
  kDatabaseExists = 15,  // the server's database holds this module's tables already
};

// A short English description for messages and logs.
std::string_view Describe(std::int32_t result) noexcept;

}  // namespace qddf
