// Where the installation lives and how its database is reached, for the
// launcher, the administrator's tool and the tests.
//
// The launcher calls SetInstallationFolder before CDRXSYSTEM::INIT, which
// reads <folder>/korvalin.ini:
//
//   [System]   DataPath=data  DateMode=L  Currency=EUR
//   [Database] Driver=sqlite  File=korvalin.db  BusyTimeout=5000 (ms)
//   [Database] Driver=postgresql  Service=korvalin   (a pg_service.conf entry)
//              or Host= Port= Name= User= SslMode= SslRootCert=  BusyTimeout=
//   [Security] PasswordOpsLimit=...  PasswordMemLimit=... (bytes)
//
// Relative paths are taken from the installation folder. The setters below
// change the values INIT would read, for tools and tests that have no INI
// file. All of them may be called from any thread; a thread's connection
// picks up a changed database file the next time one of its files opens.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "modules/qddf/engine.h"

namespace qddf {

void SetInstallationFolder(std::string folder);
std::string InstallationFolder();

// The installation a user keeps for themselves when none is named:
// $XDG_DATA_HOME/korvalin, else ~/.local/share/korvalin. Empty when neither
// variable is set. Both korvapp and korvadmin fall back on it.
std::string PersonalInstallationFolder();

// Where the database is. SetDatabaseFile names an SQLite file; DatabaseFile
// is that file, empty when the database is on a server.
void SetDatabaseSettings(DatabaseSettings settings);
DatabaseSettings CurrentDatabaseSettings();
void SetDatabaseFile(std::string path);
std::string DatabaseFile();

// How long a connection waits for another one's lock before a read or write
// gives kBusy.
void SetBusyTimeout(std::chrono::milliseconds timeout);
std::chrono::milliseconds BusyTimeout();

// The cost of new password hashes (libsodium's opslimit and memlimit).
struct PasswordCost {
  unsigned long long opsLimit;
  std::size_t memLimit;
};
// Sets the cost of new hashes; a log-in replaces a stored hash made with any
// other cost, higher or lower (CDRXSYSTEM::CHECKPASSWORDA).
void SetPasswordCost(PasswordCost cost);
PasswordCost CurrentPasswordCost();
// The lowest cost an installation may ask for: libsodium's interactive cost
// (2 passes over 64 MiB). CDRXSYSTEM::INIT refuses a lower setting with
// RefusePasswordCost: new hashes then get this cost, log-ins replace no
// stored hash, and PasswordCostRefusal says why (empty while a setting is in force).
PasswordCost SafePasswordCost();
void RefusePasswordCost(std::string why);
std::string PasswordCostRefusal();
// libsodium's interactive cost, the default, and its minimum, for tests.
PasswordCost InteractivePasswordCost();
PasswordCost MinimumPasswordCost();

// The longest password, in bytes of UTF-8 without its trailing blanks, that
// is hashed or checked. A longer one is refused, never cut.
inline constexpr std::size_t kMaxPasswordBytes = 128;

// An Argon2id hash of `password` in libsodium's string form ("$argon2id$..."),
// with a fresh salt and the current cost; nullopt when hashing failed.
// Trailing blanks are not part of a password: the fields it travels in are
// blank-padded. nullopt too for a password longer than kMaxPasswordBytes.
std::optional<std::string> HashPassword(std::string_view password);

// How many Argon2id computations (hashes made, passwords verified) this
// process has run: each costs the memory of one hash.
std::uint64_t PasswordHashRuns();
void CountPasswordHashRun();

// Creates the tables of an empty database at `databasePath` (the file is
// made when missing). Running it on a database that has them changes nothing.
std::int32_t CreateSchema(const std::string& databasePath);
// Creates the tables wherever `settings` say (Engine::CreateSchema).
std::int32_t CreateSchema(const DatabaseSettings& settings, std::string& errorText);

// Adds the user or replaces its password and switch, on the calling
// thread's connection. The password is stored only as its hash.
std::int32_t StoreUser(std::string_view userId, std::string_view password, bool enabled);

// The schema's SQL as embedded in the module (schema.sql).
std::string_view SchemaSql();

// The database schema version this module reads (PRAGMA user_version on
// SQLite, the korvalin_schema table on a server).
inline constexpr std::int32_t kSchemaVersion = 1;

}  // namespace qddf
