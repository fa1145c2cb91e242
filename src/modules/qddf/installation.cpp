/*
 * Keeps one set of process-wide settings behind a single mutex and builds password hashing, schema
 * creation and user storage on top of it. Setters replace and getters copy a value under the lock,
 * so a caller works on its own snapshot that later changes do not reach. HashPassword takes the
 * cost from these settings, and StoreUser writes its result to the users table through the calling
 * thread's connection.
 */
#include "modules/qddf/installation.h"

#include <cstdlib>

#include <atomic>
#include <mutex>

#include <sodium.h>

#include "modules/qddf/connection_p.h"
#include "modules/qddf/result.h"
#include "platform/core/text.h"

namespace qddf {
namespace {

// The mutex guards every other member. The cost and its refusal text change together: while the
// text is not empty, the cost is the fallback and not the one that was asked for.
struct InstallationSettings {
  std::mutex mutex;
  std::string folder;
  DatabaseSettings database;
  std::chrono::milliseconds busyTimeout{5000};
  PasswordCost cost{crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
  std::string costRefusal;
};

// Built on the first call, which the language makes thread-safe, so a setter works however early
// it runs.
InstallationSettings& Installation() {
  static InstallationSettings settings;
  return settings;
}

// libsodium must be initialised once before any of its calls; it is safe to
// call from several threads.
bool SodiumReady() {
  // sodium_init gives 0 on first success, 1 when already initialised and -1 on failure, so 1 must
  // count as ready too. The outcome is kept for the life of the process.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

void SetInstallationFolder(std::string folder) {
  auto& settings = Installation();
  std::lock_guard lock(settings.mutex);
  settings.folder = std::move(folder);
}

std::string PersonalInstallationFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is passed over and HOME is tried: "data" is ignored, while
  // "/srv/data" gives "/srv/data/korvalin".
  if (data && *data == '/') return std::string(data) + "/korvalin";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.local/share/korvalin";
  return {};
}

std::string InstallationFolder() {
  auto& settings = Installation();
  std::lock_guard lock(settings.mutex);
  return settings.folder;
}

void SetDatabaseSettings(DatabaseSettings database) {
  auto& settings = Installation();
  std::lock_guard lock(settings.mutex);
  settings.database = std::move(database);
}

DatabaseSettings CurrentDatabaseSettings() {
  auto& settings = Installation();
  std::lock_guard lock(settings.mutex);
  return settings.database;
}

void SetDatabaseFile(std::string path) {
  // Starts from default settings, so naming a file drops any server settings held before instead
  // of mixing with them.
  DatabaseSettings database;
  database.file = std::move(path);
  SetDatabaseSettings(std::move(database));
}

std::string DatabaseFile() {
  auto& settings = Installation();
  std::lock_guard lock(settings.mutex);
  return settings.database.file;
}

void SetBusyTimeout(std::chrono::milliseconds timeout) {
  auto& settings = Installation();
  std::lock_guard lock(settings.mutex);
  settings.busyTimeout = timeout;
}

std::chrono::milliseconds BusyTimeout() {
  auto& settings = Installation();
  std::lock_guard lock(settings.mutex);
  return settings.busyTimeout;
}

void SetPasswordCost(PasswordCost cost) {
  auto& settings = Installation();
  std::lock_guard lock(settings.mutex);
  settings.cost = cost;
  // An accepted cost ends an earlier refusal; a text left behind would still report the fallback
  // as in force.
  settings.costRefusal.clear();
}

void RefusePasswordCost(std::string why) {
  auto& settings = Installation();
  std::lock_guard lock(settings.mutex);
  // Called with the mutex held, so it must not take it: SafePasswordCost returns constants,
  // whereas CurrentPasswordCost would lock a second time.
  settings.cost = SafePasswordCost();
  settings.costRefusal = std::move(why);
}

std::string PasswordCostRefusal() {
  auto& settings = Installation();
  std::lock_guard lock(settings.mutex);
  return settings.costRefusal;
}

PasswordCost SafePasswordCost() { return InteractivePasswordCost(); }

namespace {
// Relaxed order is enough, as the counter guards no other data.
std::atomic<std::uint64_t> g_hashRuns{0};
}  // namespace

std::uint64_t PasswordHashRuns() { return g_hashRuns.load(std::memory_order_relaxed); }
void CountPasswordHashRun() { g_hashRuns.fetch_add(1, std::memory_order_relaxed); }

PasswordCost CurrentPasswordCost() {
  auto& settings = Installation();
  std::lock_guard lock(settings.mutex);
  return settings.cost;
}

PasswordCost InteractivePasswordCost() {
  return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

PasswordCost MinimumPasswordCost() { return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN}; }

std::optional<std::string> HashPassword(std::string_view password) {
  if (!SodiumReady()) {
    return std::nullopt;
  }
  // Trailing blanks are padding of the fields a password travels in.
  password = korv::ClipRight(password);
  // Measured after clipping: 128 bytes followed by blanks pass, 129 bytes are refused.
  if (password.size() > kMaxPasswordBytes) {
    return std::nullopt;
  }
  // A copy, so the mutex is not held during the slow hash.
  const PasswordCost cost = CurrentPasswordCost();
  char hash[crypto_pwhash_STRBYTES];
  // Counted before the call, so a failed run counts as well.
  CountPasswordHashRun();
  if (crypto_pwhash_str(hash, password.data(), password.size(), cost.opsLimit, cost.memLimit) != 0) {
    return std::nullopt;
  }
  return std::string(hash);
}

std::int32_t CreateSchema(const std::string& databasePath) {
  DatabaseSettings settings;
  settings.file = databasePath;
  std::string ignored;
  return CreateSchema(settings, ignored);
}

std::int32_t CreateSchema(const DatabaseSettings& settings, std::string& errorText) {
  return Engine::CreateSchema(settings, errorText);
}

std::int32_t StoreUser(std::string_view userId, std::string_view password, bool enabled) {
  // The connection comes first, so an unreachable database costs no hash.
  Connection* connection = nullptr;
  std::string text;
  if (const std::int32_t result = ThreadConnection(connection, text); result != kOk) {
    return result;
  }
  const auto hash = HashPassword(password);
  if (!hash) {
    return kHashFailed;
  }
  std::int32_t code = kOk;
  // A single statement inserts or updates, so no other writer can slip in between a look-up and a
  // store.
  EngineStatement* prepared = connection->Prepare(
      "INSERT INTO users (user_id, password_hash, enabled) VALUES (?, ?, ?) "
      "ON CONFLICT (user_id) DO UPDATE SET password_hash = excluded.password_hash, "
      "enabled = excluded.enabled",
      text, code);
  if (prepared == nullptr) {
    return code;
  }
  Statement statement(prepared);
  // Clipped as in ChangePassword, so a blank-padded id finds the same row in both.
  const std::string_view id = korv::ClipRight(userId);
  statement.BindText(1, id);
  statement.BindText(2, *hash);
  statement.BindInt(3, enabled ? 1 : 0);
  return statement.Step() == StepResult::kError ? connection->LastCode() : kOk;
}

}  // namespace qddf
