/*
 * Loads option groups from the database and answers look-ups from memory. Reload gathers the rows
 * in a local map and moves it in under the group's mutex, so look-ups do not wait for the database
 * or see a half-loaded company. The refresh methods only choose the group and company code and
 * pass on Reload's result.
 */
#include "modules/qddf/options.h"

#include <charconv>

#include "modules/qddf/connection_p.h"
#include "modules/qddf/gv.h"
#include "platform/core/text.h"

namespace qddf {

std::int32_t OptionGroup::Reload(std::string_view companyCode) {
  std::map<std::string, std::string, std::less<>> values;
  // Whatever happens below, the old company's values must not stay behind.
  const auto publish = [&](std::int32_t result) {
    std::lock_guard lock(mutex_);
    values_ = std::move(values);
    return result;
  };
  Connection* connection = nullptr;
  std::string text;
  if (const std::int32_t result = ThreadConnection(connection, text); result != kOk) {
    return publish(result);
  }
  std::int32_t code = kOk;
  EngineStatement* prepared = connection->Prepare(
      "SELECT name, value FROM options WHERE company_code = ? AND option_group = ?", text, code);
  if (prepared == nullptr) {
    return publish(code);
  }
  Statement statement(prepared);
  statement.BindText(1, korv::ClipRight(companyCode));
  statement.BindText(2, group_);
  StepResult step;
  while ((step = statement.Step()) == StepResult::kRow) {
    // Names are clipped here and in Text, so padding does not hinder a match. If two names are
    // equal once clipped, emplace keeps the first row read.
    values.emplace(korv::ClipRight(statement.Text(0)), statement.Text(1));
  }
  if (step != StepResult::kDone) {
    // Rows read before the error are dropped, since a partial group would pass for a complete one.
    values.clear();
    return publish(connection->LastCode());
  }
  return publish(kOk);
}

std::string OptionGroup::Text(std::string_view name, std::string_view fallback) const {
  std::lock_guard lock(mutex_);
  const auto found = values_.find(korv::ClipRight(name));
  return found == values_.end() ? std::string(fallback) : found->second;
}

std::int64_t OptionGroup::Number(std::string_view name, std::int64_t fallback) const {
  const std::string text = Text(name);
  std::string_view trimmed = korv::ClipRight(text);
  // from_chars skips no leading blanks, so they are removed first.
  while (!trimmed.empty() && trimmed.front() == ' ') {
    trimmed.remove_prefix(1);
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
  // The whole text must be used up: " 12 " gives 12, but "12x", an empty text and a number too
  // large for 64 bits give the fallback.
  if (trimmed.empty() || error != std::errc() || end != trimmed.data() + trimmed.size()) {
    return fallback;
  }
  return value;
}

std::size_t OptionGroup::Count() const {
  std::lock_guard lock(mutex_);
  return values_.size();
}

void CDRXQDOPTION::INIT(CDRXSYSTEM& system) { system_.store(&system); }

std::int32_t CDRXQDOPTION::REFRESHQDVALUE() {
  CDRXSYSTEM* system = system_.load();
  // Until INIT has stored a system, the global one supplies the company.
  return QD.Reload((system != nullptr ? *system : GV::CSYSTEM).SysCompanyCode.str());
}

std::int32_t CSYSOPTION::REFRESHARVALUE() { return AR.Reload(GV::CSYSTEM.SysCompanyCode.str()); }

std::int32_t CSYSOPTION::REFRESHINVENTORYVALUE() {
  return INVENTORY.Reload(GV::CSYSTEM.SysCompanyCode.str());
}

std::int32_t CSYSOPTION::REFRESHORDERPROVALUE() { return ORDERPRO.Reload(GV::CSYSTEM.SysCompanyCode.str()); }

}  // namespace qddf
