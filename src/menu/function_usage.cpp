/*
 * Keeps a fading count per function and turns the list into one stored text and back. Recording a
 * choice runs Load, Chose and Save in that order, while Weights reads a list without changing it.
 * A count only has meaning together with its own time, so Faded is applied wherever counts are
 * compared or added to. Chose leaves the strongest first and Format keeps that order, so Parse,
 * which stops at the cap, keeps the front of the list.
 */
#include "menu/function_usage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "platform/core/text.h"
#include "platform/runtime/registry.h"

namespace menu {
namespace {

constexpr char kUseSeparator = ';';
constexpr char kFieldSeparator = ',';
constexpr double kSecondsPerDay = 86400.0;

double Faded(double count, std::int64_t since, std::int64_t now) {
  // A time before `since` counts as zero days, so a clock set back never raises a count. With a
  // half-life of 30 days, a count of 4 is 1 after 60 days.
  const double days = std::max<double>(0.0, static_cast<double>(now - since) / kSecondsPerDay);
  return count * std::exp2(-days / kUsageHalfLifeDays);
}

// An item number the list can hold: not blank, and none of the list's own separators in it.
bool Storable(std::string_view itemNo) {
  if (itemNo.empty()) return false;
  return std::none_of(itemNo.begin(), itemNo.end(), [](char c) {
    // Without the cast, bytes above 0x7F would be negative where char is signed, and accented
    // letters would be refused as control characters.
    return c == kUseSeparator || c == kFieldSeparator || static_cast<unsigned char>(c) < 0x20;
  });
}

template <typename Number>
std::optional<Number> ParseNumber(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it can't use, so the end is checked too: "12x" is
  // refused rather than read as 12.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string FunctionUsageKey(std::string_view userId) {
  const std::string_view id = korv::ClipRight(userId);
  if (id.empty()) return {};
  for (const char c : id) {
    // A separator in the id would lead to a key further down instead of one directly under the
    // base key.
    if (c == '\\' || c == '/' || static_cast<unsigned char>(c) < 0x20) return {};
  }
  return std::string(kFunctionUsageKey) + "\\" + std::string(id);
}

FunctionUsage FunctionUsage::Parse(std::string_view stored) {
  FunctionUsage usage;
  std::size_t at = 0;
  while (at < stored.size() && usage.uses_.size() < kUsageCap) {
    // The last use has no separator after it; min turns npos into the text's end, and the next
    // `at` then ends the loop.
    const std::size_t end = std::min(stored.find(kUseSeparator, at), stored.size());
    const std::string_view use = stored.substr(at, end - at);
    at = end + 1;
    const std::size_t first = use.find(kFieldSeparator);
    const std::size_t second = first == std::string_view::npos ? first : use.find(kFieldSeparator, first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view itemNo = use.substr(0, first);
    const auto count = ParseNumber<double>(use.substr(first + 1, second - first - 1));
    // Further commas stay in this field and make it fail: "A,1,5,9" is skipped whole.
    const auto seconds = ParseNumber<std::int64_t>(use.substr(second + 1));
    // from_chars also reads "nan" and "inf"; the negated comparison refuses the first, isfinite
    // the second.
    if (!Storable(itemNo) || !count || !seconds || !(*count > 0) || !std::isfinite(*count)) continue;
    const bool twin =
        std::any_of(usage.uses_.begin(), usage.uses_.end(), [&](const Use& u) { return u.itemNo == itemNo; });
    if (!twin) usage.uses_.push_back({std::string(itemNo), *count, *seconds});
  }
  return usage;
}

std::string FunctionUsage::Format() const {
  std::string text;
  for (const Use& use : uses_) {
    if (!text.empty()) text += kUseSeparator;
    char count[32];
    // to_chars ignores the locale, so a decimal comma can't be mistaken for a field separator.
    const auto written = std::to_chars(count, count + sizeof count, use.count, std::chars_format::general, 6);
    text += use.itemNo;
    text += kFieldSeparator;
    text.append(count, written.ptr);
    text += kFieldSeparator;
    text += std::to_string(use.lastSeconds);
  }
  return text;
}

FunctionUsage FunctionUsage::Load(std::string_view userId) {
  const std::string key = FunctionUsageKey(userId);
  if (key.empty()) return {};
  const std::optional<std::string> stored = korv::Registry::Get(key, kFunctionUsageValue);
  return stored ? Parse(*stored) : FunctionUsage{};
}

bool FunctionUsage::Save(std::string_view userId) const {
  const std::string key = FunctionUsageKey(userId);
  return !key.empty() && korv::Registry::Put(key, kFunctionUsageValue, Format());
}

void FunctionUsage::Chose(std::string_view rawItemNo, std::int64_t now) {
  const std::string_view itemNo = korv::ClipRight(rawItemNo);
  if (!Storable(itemNo)) return;
  bool found = false;
  for (Use& use : uses_) {
    use.count = Faded(use.count, use.lastSeconds, now);
    // Keeping the later time stops a clock set back from fading the same days twice.
    use.lastSeconds = std::max(use.lastSeconds, now);
    if (use.itemNo == itemNo) {
      use.count += 1.0;
      found = true;
    }
  }
  if (!found) uses_.push_back({std::string(itemNo), 1.0, now});
  // A function chosen once drops out after about 130 days, when 1.0 has halved some 4.3 times.
  std::erase_if(uses_, [](const Use& use) { return use.count < kUsageFadedOut; });
  // Strongest first; the cap drops the weakest.
  std::stable_sort(uses_.begin(), uses_.end(), [](const Use& a, const Use& b) { return a.count > b.count; });
  if (uses_.size() > kUsageCap) uses_.resize(kUsageCap);
}

UsageWeights FunctionUsage::Weights(std::int64_t now) const {
  UsageWeights weights;
  for (const Use& use : uses_) {
    const double weight = Faded(use.count, use.lastSeconds, now);
    if (weight >= kUsageFadedOut) weights[use.itemNo] = weight;
  }
  return weights;
}

bool RecordFunctionChoice(std::string_view userId, std::string_view itemNo, std::int64_t nowSeconds) {
  FunctionUsage usage = FunctionUsage::Load(userId);
  // An item number that can't be stored leaves the list as loaded, and it is still saved.
  usage.Chose(itemNo, nowSeconds);
  return usage.Save(userId);
}

}  // namespace menu
