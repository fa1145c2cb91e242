#include "modules/qddf/system.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include <sodium.h>

#include "modules/qddf/connection_p.h"
#include "modules/qddf/installation.h"
#include "platform/classes/error_class.h"
#include "platform/core/text.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/ini_file.h"

namespace qddf {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSystemIniName = "korvalin.ini";

// Records a failure on the calling thread's error status, where the
// launcher's error manager reports from, and hands the code back.
std::int32_t Report(std::int32_t code, const std::string& text) {
  if (korv::ErrorStatusClass* status = korv::ThreadErrorStatus()) {
    status->SetError(code, text.empty() ? std::string(Describe(code)) : text);
  }
  return code;
}

fs::path FromInstallation(const fs::path& folder, const std::string& value) {
  const fs::path path(value);
  return (path.is_absolute() ? path : folder / path).lexically_normal();
}

template <typename Number>
Number ParseNumber(const std::string& text, Number fallback) {
  Number value{};
  const std::string_view trimmed = korv::ClipRight(text);
  const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
  if (error != std::errc() || end != trimmed.data() + trimmed.size() || trimmed.empty()) {
    return fallback;
  }
  return value;
}

// A password travels in blank-padded fields, so its trailing blanks are
// padding, not part of it.
std::string_view PasswordText(std::string_view password) { return korv::ClipRight(password); }

// The last password this process verified with Argon2id, so that the next
// check (a job's driver checks the password, then LOGIN checks it again)
// costs a keyed digest instead of a second 64 MiB hash. It is kept
// only as a BLAKE2b digest under a key made at random for this run, together
// with the user and the stored hash it matched, and it serves one check: the
// stored hash is read afresh each time, so a changed password or a switched
// off user is never taken for the one verified.
class RecentVerification {
 public:
  void Remember(std::string_view userId, const std::string& storedHash, std::string_view password) {
    std::lock_guard lock(mutex_);
    userId_ = std::string(userId);
    storedHash_ = storedHash;
    valid_ = Digest(password, digest_);
  }
  // True once for the remembered user, stored hash and password; forgets them either way.
  bool Take(std::string_view userId, const std::string& storedHash, std::string_view password) {
    unsigned char given[crypto_generichash_BYTES];
    const bool digested = Digest(password, given);
    std::lock_guard lock(mutex_);
    const bool same = valid_ && digested && userId_ == userId && storedHash_ == storedHash &&
                      sodium_memcmp(given, digest_, sizeof given) == 0;
    valid_ = false;
    sodium_memzero(digest_, sizeof digest_);
    sodium_memzero(given, sizeof given);
    return same;
  }

 private:
  bool Digest(std::string_view password, unsigned char (&out)[crypto_generichash_BYTES]) {
    static const std::array<unsigned char, crypto_generichash_KEYBYTES> key = [] {
      std::array<unsigned char, crypto_generichash_KEYBYTES> made{};
      crypto_generichash_keygen(made.data());
      return made;
    }();
    return crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(password.data()),
                              password.size(), key.data(), key.size()) == 0;
  }

  std::mutex mutex_;
  bool valid_ = false;
  std::string userId_;
  std::string storedHash_;
  unsigned char digest_[crypto_generichash_BYTES] = {};
};

RecentVerification& Recent() {
  static RecentVerification recent;
  return recent;
}

}  // namespace

std::int32_t CDRXSYSTEM::INIT() {
  std::string folderText = InstallationFolder();
  if (folderText.empty()) {
    if (const char* home = std::getenv("KORVALIN_HOME"); home != nullptr) {
      folderText = home;
    }
  }
  SysDate = korv::Today();
  if (folderText.empty()) {
    return Report(kNoInstallation, {});
  }
  std::error_code error;
  const fs::path folder = fs::absolute(fs::path(folderText), error).lexically_normal();
  const std::string ini = (folder / kSystemIniName).string();
  if (error || ini.size() > SysIniFile.size()) {
    return Report(kNoInstallation, "installation folder path too long: " + folderText);
  }
  SysIniFile = ini;

  std::string dataPath =
      FromInstallation(folder, korv::IniFile::Read(ini, "System", "DataPath", "data")).string();
  // The menu loader appends "system" straight to the data path.
  if (dataPath.empty() || dataPath.back() != fs::path::preferred_separator) {
    dataPath += static_cast<char>(fs::path::preferred_separator);
  }
  if (dataPath.size() > SysDataPath.size()) {
    return Report(kNoInstallation, "data folder path too long: " + dataPath);
  }
  SysDataPath = dataPath;
  SysDateMode = korv::IniFile::Read(ini, "System", "DateMode", "L");
  SysCurrency = korv::IniFile::Read(ini, "System", "Currency", "EUR");

  const PasswordCost safe = SafePasswordCost();
  const PasswordCost cost{
      ParseNumber<unsigned long long>(korv::IniFile::Read(ini, "Security", "PasswordOpsLimit"),
                                      safe.opsLimit),
      ParseNumber<std::size_t>(korv::IniFile::Read(ini, "Security", "PasswordMemLimit"), safe.memLimit)};
  if (cost.opsLimit < safe.opsLimit || cost.memLimit < safe.memLimit) {
    RefusePasswordCost(
        ini + " asks for password hashes with PasswordOpsLimit=" + std::to_string(cost.opsLimit) +
        " and PasswordMemLimit=" + std::to_string(cost.memLimit) + ", below the safe minimum of " +
        std::to_string(safe.opsLimit) + " and " + std::to_string(safe.memLimit) +
        ": the setting is refused, stored password hashes keep their cost");
  } else {
    SetPasswordCost(cost);
  }

  const std::int64_t timeout =
      ParseNumber<std::int64_t>(korv::IniFile::Read(ini, "Database", "BusyTimeout"), 5000);
  SetBusyTimeout(std::chrono::milliseconds(std::max<std::int64_t>(timeout, 0)));

  const std::string driver =
      korv::AsciiLower(korv::ClipRight(korv::IniFile::Read(ini, "Database", "Driver", "sqlite")));
  DatabaseSettings database;
  if (driver == "postgresql") {
    // The connection in libpq's terms; the password is never read from here.
    const auto value = [&](const char* key) {
      return std::string(korv::ClipRight(korv::IniFile::Read(ini, "Database", key)));
    };
    database.driver = Driver::kPostgresql;
    database.service = value("Service");
    database.host = value("Host");
    database.port = value("Port");
    database.name = value("Name");
    database.user = value("User");
    database.sslMode = value("SslMode");
    database.sslRootCert = value("SslRootCert");
    if (!database.sslRootCert.empty()) {
      database.sslRootCert = FromInstallation(folder, database.sslRootCert).string();
    }
    if (!value("Password").empty()) {
      return Report(kNotSupported,
                    "a password in " + ini +
                        " is not used; remove it and put it in the database user's password file "
                        "(~/.pgpass or PGPASSFILE)");
    }
  } else if (driver == "sqlite") {
    database.file =
        FromInstallation(folder, korv::IniFile::Read(ini, "Database", "File", "korvalin.db")).string();
  } else {
    return Report(kNotSupported, "unknown database driver \"" + driver + "\" in " + ini);
  }
  SetDatabaseSettings(std::move(database));
  return kOk;
}

std::int32_t CDRXSYSTEM::CHECKUSERID(std::string_view userId) {
  Connection* connection = nullptr;
  std::string text;
  if (const std::int32_t result = ThreadConnection(connection, text); result != kOk) {
    return Report(result, text);
  }
  std::int32_t code = kOk;
  EngineStatement* prepared = connection->Prepare("SELECT enabled FROM users WHERE user_id = ?", text, code);
  if (prepared == nullptr) {
    return Report(code, text);
  }
  Statement statement(prepared);
  statement.BindText(1, korv::ClipRight(userId));
  const StepResult step = statement.Step();
  if (step == StepResult::kRow) {
    return statement.Int(0) != 0 ? kOk : kUserNotFound;
  }
  if (step == StepResult::kDone) {
    return kUserNotFound;
  }
  return Report(connection->LastCode(), connection->LastError());
}

std::int32_t CDRXSYSTEM::CHECKPASSWORDA(std::string_view userId, std::string_view password) {
  Connection* connection = nullptr;
  std::string text;
  if (const std::int32_t result = ThreadConnection(connection, text); result != kOk) {
    return Report(result, text);
  }
  if (sodium_init() < 0) {
    return Report(kHashFailed, {});
  }
  const std::string_view id = korv::ClipRight(userId);
  std::string hash;
  {
    std::int32_t code = kOk;
    EngineStatement* prepared =
        connection->Prepare("SELECT password_hash FROM users WHERE user_id = ? AND enabled <> 0", text, code);
    if (prepared == nullptr) {
      return Report(code, text);
    }
    Statement statement(prepared);
    statement.BindText(1, id);
    const StepResult step = statement.Step();
    if (step == StepResult::kDone) {
      return kUserNotFound;
    }
    if (step != StepResult::kRow) {
      return Report(connection->LastCode(), connection->LastError());
    }
    hash = statement.Text(0);
  }
  const std::string_view secret = PasswordText(password);
  // Checked as given: a longer password is refused, not cut to the limit.
  if (secret.size() > kMaxPasswordBytes) {
    return kWrongPassword;
  }
  if (!Recent().Take(id, hash, secret)) {
    CountPasswordHashRun();
    if (crypto_pwhash_str_verify(hash.c_str(), secret.data(), secret.size()) != 0) {
      return kWrongPassword;
    }
    Recent().Remember(id, hash, secret);
  }
  const PasswordCost cost = CurrentPasswordCost();
  if (PasswordCostRefusal().empty() &&
      crypto_pwhash_str_needs_rehash(hash.c_str(), cost.opsLimit, cost.memLimit) != 0) {
    // The installation asks for another cost than the stored hash has, higher
    // or lower (never below the safe minimum: INIT refuses that). The log-in
    // has already succeeded; a busy database only delays the change to the
    // next log-in.
    if (const auto rehashed = HashPassword(secret)) {
      std::int32_t code = kOk;
      if (EngineStatement* prepared =
              connection->Prepare("UPDATE users SET password_hash = ? WHERE user_id = ?", text, code)) {
        Statement statement(prepared);
        statement.BindText(1, *rehashed);
        statement.BindText(2, id);
        if (statement.Step() == StepResult::kDone) Recent().Remember(id, *rehashed, secret);
      }
    }
  }
  return kOk;
}

}  // namespace qddf
