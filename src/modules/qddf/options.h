// Option values of the logged-in company, by group: the data module's own
// options (GV::CQDOPTION) and those of the receivables, inventory and order
// processing areas (GV::SYSOPTION). The log-in reloads them; any thread may
// read them afterwards.
//
// Values live in the database table `options` (company_code, option_group,
// name, value). A lookup of a name the company does not have gives the
// caller's default.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace qddf {

class CDRXSYSTEM;

// The values of one group for one company, replaced as a whole on reload.
class OptionGroup {
 public:
  explicit OptionGroup(std::string group) : group_(std::move(group)) {}

  // Reloads the group for `companyCode` on the calling thread's connection.
  // On failure the group is empty, so every lookup gives its default.
  std::int32_t Reload(std::string_view companyCode);

  std::string Text(std::string_view name, std::string_view fallback = {}) const;
  // The value as a whole number; the fallback when missing or not a number.
  std::int64_t Number(std::string_view name, std::int64_t fallback = 0) const;
  std::size_t Count() const;
  const std::string& Group() const { return group_; }

 private:
  const std::string group_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> values_;
};

class CDRXQDOPTION {
 public:
  // Remembers the system object whose company the refreshes load.
  void INIT(CDRXSYSTEM& system);
  // Reloads group "QD" of the logged-in company.
  std::int32_t REFRESHQDVALUE();

  OptionGroup QD{"QD"};

 private:
  std::atomic<CDRXSYSTEM*> system_{nullptr};
};

class CSYSOPTION {
 public:
  // Each reloads its group ("AR", "INV", "OP") for the company logged in
  // through GV::CSYSTEM.
  std::int32_t REFRESHARVALUE();
  std::int32_t REFRESHINVENTORYVALUE();
  std::int32_t REFRESHORDERPROVALUE();

  OptionGroup AR{"AR"};
  OptionGroup INVENTORY{"INV"};
  OptionGroup ORDERPRO{"OP"};
};

}  // namespace qddf
