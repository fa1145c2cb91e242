#include "modules/qdsub1/toolbar_registry.h"

#include <charconv>
#include <cstdio>
#include <limits>
#include <optional>

#include "modules/qddf/gv.h"
#include "modules/qdsub1/service_journal_p.h"
#include "modules/qdsub1/services_log.h"
#include "modules/qdsub1/user_id.h"
#include "platform/core/text.h"
#include "platform/runtime/registry.h"

namespace qdsub1 {
namespace {

constexpr char kFieldSeparator = ',';

std::string ValueName(std::int16_t toolbar) { return "Toolbar" + std::to_string(toolbar); }

std::string Format(const TOOLBARGROUP& group) {
  const std::int16_t docked = group.DOCKED;
  const std::int32_t x = group.XPOS;
  const std::int32_t y = group.YPOS;
  return std::to_string(docked) + kFieldSeparator + std::to_string(x) + kFieldSeparator + std::to_string(y);
}

// What follows a number in the stored text: the separator before the next
// field, or nothing at all after the last.
enum class After { Separator, End };

// Takes one decimal number of type Number from the front of `text`, and what
// follows it.
template <typename Number>
std::optional<Number> TakeNumber(std::string_view& text, After after) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  if (after == After::End) return text.empty() ? std::optional<Number>(value) : std::nullopt;
  if (text.empty() || text.front() != kFieldSeparator) return std::nullopt;
  text.remove_prefix(1);
  return value;
}

std::optional<TOOLBARGROUP> Parse(std::string_view text) {
  const auto docked = TakeNumber<std::int16_t>(text, After::Separator);
  if (!docked) return std::nullopt;
  const auto x = TakeNumber<std::int32_t>(text, After::Separator);
  if (!x) return std::nullopt;
  const auto y = TakeNumber<std::int32_t>(text, After::End);
  if (!y) return std::nullopt;
  return TOOLBARGROUP{*docked, *x, *y};
}

}  // namespace

std::string ToolbarKeyOf(std::string_view userId) {
  if (!IsSafeUserId(userId)) return {};
  return std::string(kToolbarsKey) + "\\" + std::string(korv::ClipRight(userId));
}

ToolbarRegResult SF_GETTOOLBARREG(std::int16_t mode, std::int16_t toolbar, TOOLBARGROUP& group) {
  JournalService("SF_GETTOOLBARREG", {{"mode", std::to_string(mode)}, {"toolbar", std::to_string(toolbar)}});
  if (mode != kToolbarRegLoad && mode != kToolbarRegSave) return kToolbarRegBadMode;
  if (toolbar < kFirstToolbar || toolbar > kLastToolbar) return kToolbarRegBadToolbar;
  const std::string key = ToolbarKeyOf(GV::CSYSTEM.SysUserId.str());
  if (key.empty()) return kToolbarRegUnsafeUserId;

  if (mode == kToolbarRegSave) {
    std::string problem;
    if (korv::Registry::Put(key, ValueName(toolbar), Format(group), &problem)) return kToolbarRegOk;
    // The toolbar comes back elsewhere next time: say so, where the user and
    // the support engineer look, rather than let it pass as saved.
    JournalService(
        "SF_GETTOOLBARREG",
        {{"mode", std::to_string(mode)}, {"toolbar", std::to_string(toolbar)}, {"failed", problem}});
    qCWarning(lcServices, "korvapp: the place of toolbar %d was not saved: %s", int{toolbar},
              problem.c_str());
    return kToolbarRegWriteFailed;
  }
  const std::optional<std::string> stored = korv::Registry::Get(key, ValueName(toolbar));
  if (!stored) return kToolbarRegNotStored;
  const std::optional<TOOLBARGROUP> loaded = Parse(korv::ClipRight(*stored));
  if (!loaded) return kToolbarRegUnreadable;
  group = *loaded;
  return kToolbarRegOk;
}

}  // namespace qdsub1
