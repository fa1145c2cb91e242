/*
 * Reads the installation's password rule, checks a proposed password against it, and replaces a
 * user's stored hash. ChangePassword does not apply the rule itself, so a caller runs
 * PasswordProblem first and goes on only when it returns an empty text. The change reads the
 * stored hash, verifies the old password against it, hashes the new one, and updates the row only
 * where that same hash still stands. No lock or transaction is held across these steps; the
 * condition in the update detects a change made in between.
 */
#include "modules/qddf/password_change.h"

#include <algorithm>
#include <charconv>

#include <sodium.h>

#include "modules/qddf/connection_p.h"
#include "modules/qddf/installation.h"
#include "modules/qddf/result.h"
#include "platform/core/text.h"
#include "platform/runtime/ini_file.h"
#include "platform/runtime/translation.h"

namespace qddf {
namespace {

// Text that is not wholly a number gives the fallback, while a number out of range is moved to the
// nearest limit. For the minimum length, "0" becomes 1, "100" becomes 64 and "12x" leaves the
// default of 8.
int ParseSetting(const std::string& text, int fallback, int low, int high) {
  const std::string_view trimmed = korv::ClipRight(text);
  int value = 0;
  const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
  if (trimmed.empty() || error != std::errc() || end != trimmed.data() + trimmed.size()) return fallback;
  return std::clamp(value, low, high);
}

// Characters, not bytes: a UTF-8 sequence counts once.
std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    // UTF-8 continuation bytes have the top bits 10 and are skipped. A two-byte letter, C3 A9,
    // counts once: C3 masks to C0, A9 masks to 80.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

// Gives 0 to 4. Blanks, punctuation and each byte of a non-ASCII letter fall under other, so
// "abc1" has two classes and "abc 1" three.
int ClassCount(std::string_view text) {
  bool lower = false, upper = false, digit = false, other = false;
  for (const char c : text) {
    if (c >= 'a' && c <= 'z')
      lower = true;
    else if (c >= 'A' && c <= 'Z')
      upper = true;
    else if (c >= '0' && c <= '9')
      digit = true;
    else
      other = true;
  }
  return int(lower) + int(upper) + int(digit) + int(other);
}

}  // namespace

PasswordRule ReadPasswordRule(const std::string& iniFile) {
  PasswordRule rule;
  if (iniFile.empty()) return rule;
  rule.minLength =
      static_cast<std::size_t>(ParseSetting(korv::IniFile::Read(iniFile, "Security", "PasswordMinLength"),
                                            static_cast<int>(rule.minLength), 1, kPasswordMinLengthLimit));
  rule.minClasses =
      ParseSetting(korv::IniFile::Read(iniFile, "Security", "PasswordMinClasses"), rule.minClasses, 1, 4);
  return rule;
}

std::string DescribePasswordRule(const PasswordRule& rule) {
  const std::string least = std::to_string(rule.minLength);
  // Any password that is not empty has one class, so a minimum of one needs no mention.
  if (rule.minClasses <= 1) return korv::Fill(korv::Tr("PasswordRule", "At least %1 characters."), {least});
  return korv::Fill(
      korv::Tr("PasswordRule",
               "At least %1 characters, with at least %2 of: lower-case letters, upper-case letters, "
               "digits, other characters."),
      {least, std::to_string(rule.minClasses)});
}

std::string PasswordProblem(const PasswordRule& rule, std::string_view userId, std::string_view oldPassword,
                            std::string_view newPassword) {
  const std::string_view password = korv::ClipRight(newPassword);
  for (const char c : password) {
    // Plain char may be signed; without the cast, UTF-8 bytes from 0x80 up would be negative and
    // be refused as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      return korv::Tr("PasswordRule", "A password may not hold control characters.");
    }
  }
  const std::size_t length = CharacterCount(password);
  if (length < rule.minLength) {
    return korv::Fill(
        korv::Tr("PasswordRule", "The new password is too short: it needs at least %1 characters."),
        {std::to_string(rule.minLength)});
  }
  // The minimum counts characters but this limit counts bytes: 50 characters of three bytes each
  // are long enough, yet their 150 bytes exceed 128.
  if (password.size() > kMaxPasswordBytes) {
    return korv::Fill(korv::Tr("PasswordRule", "The new password is too long: it may have at most %1 bytes."),
                      {std::to_string(kMaxPasswordBytes)});
  }
  if (ClassCount(password) < rule.minClasses) {
    return korv::Fill(
        korv::Tr(
            "PasswordRule",
            "The new password needs at least %1 of: lower-case letters, upper-case letters, digits, other "
            "characters."),
        {std::to_string(rule.minClasses)});
  }
  // Letter case is ignored for ASCII, so "Anna" is refused for user "ANNA". The comparison with
  // the old password below is exact, so a change of case alone passes there.
  if (korv::AsciiLower(password) == korv::AsciiLower(korv::ClipRight(userId))) {
    return korv::Tr("PasswordRule", "The new password may not be the user id.");
  }
  if (password == korv::ClipRight(oldPassword)) {
    return korv::Tr("PasswordRule", "The new password must differ from the old one.");
  }
  return {};
}

PasswordChange ChangePassword(std::string_view userId, std::string_view oldPassword,
                              std::string_view newPassword, std::string& why) {
  Connection* connection = nullptr;
  if (const std::int32_t result = ThreadConnection(connection, why); result != kOk)
    return PasswordChange::Failed;
  // Verification below calls libsodium before HashPassword does, so it is initialised here;
  // repeated calls are harmless.
  if (sodium_init() < 0) {
    why = std::string(Describe(kHashFailed));
    return PasswordChange::Failed;
  }
  const std::string_view id = korv::ClipRight(userId);
  std::string stored;
  {
    // This block ends the reading statement before the slow hashing and the update begin.
    std::int32_t code = kOk;
    EngineStatement* prepared =
        connection->Prepare("SELECT password_hash FROM users WHERE user_id = ? AND enabled <> 0", why, code);
    if (prepared == nullptr) return PasswordChange::Failed;
    Statement statement(prepared);
    statement.BindText(1, id);
    const StepResult step = statement.Step();
    // An unknown or switched-off user gets the same answer as a wrong password, and no reason text
    // is set here.
    if (step == StepResult::kDone) return PasswordChange::WrongOldPassword;
    if (step != StepResult::kRow) {
      why = connection->LastError();
      return PasswordChange::Failed;
    }
    stored = statement.Text(0);
  }
  const std::string_view old = korv::ClipRight(oldPassword);
  // The stored string carries its own salt and cost, so hashes made at another cost still verify.
  // Zero means a match.
  if (crypto_pwhash_str_verify(stored.c_str(), old.data(), old.size()) != 0)
    return PasswordChange::WrongOldPassword;

  // HashPassword also refuses more than kMaxPasswordBytes, so a caller that skipped the rule gets
  // Failed for an overlong password.
  const auto hash = HashPassword(newPassword);
  if (!hash) {
    why = std::string(Describe(kHashFailed));
    return PasswordChange::Failed;
  }
  std::int32_t code = kOk;
  // Only over the hash that was checked: a change made elsewhere in the
  // meantime (an administrator, the same user on another desktop) is not
  // overwritten unseen.
  EngineStatement* prepared = connection->Prepare(
      "UPDATE users SET password_hash = ? WHERE user_id = ? AND password_hash = ? AND enabled <> 0", why,
      code);
  if (prepared == nullptr) return PasswordChange::Failed;
  Statement statement(prepared);
  statement.BindText(1, *hash);
  statement.BindText(2, id);
  statement.BindText(3, stored);
  if (statement.Step() != StepResult::kDone) {
    why = connection->LastError();
    return PasswordChange::Failed;
  }
  // No row changes if the hash was replaced, or the user switched off or removed, since the read.
  // The statement still succeeds then, so only the count tells.
  return connection->Database().Changes() == 1 ? PasswordChange::Changed : PasswordChange::ChangedMeanwhile;
}

}  // namespace qddf
