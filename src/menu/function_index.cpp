#include "menu/function_index.h"

#include <algorithm>
#include <optional>

#include "menu/accelerator_marks.h"
#include "menu/search_text.h"
#include "platform/core/text.h"
#include "platform/core/utf8.h"

namespace menu {
namespace {

constexpr char kFieldEnd = '\n';
constexpr std::size_t kShortestWordByLetters = 3;
// A chain of parents longer than this is a loop in the definitions.
constexpr int kDeepestMenu = 64;

bool AtWordStart(std::string_view text, std::size_t at) { return at == 0 || text[at - 1] == ' '; }

// 2 when `phrase` is in `text` at a word start, 1 when only inside a word, 0 when not at all.
int Contains(std::string_view text, std::string_view phrase) {
  int found = 0;
  for (std::size_t at = text.find(phrase); at != std::string_view::npos; at = text.find(phrase, at + 1)) {
    if (AtWordStart(text, at)) return 2;
    found = 1;
  }
  return found;
}

// Whether the letters of `word` appear in order within one word of `text`
// that starts with the word's first letter.
bool LettersInOrder(std::string_view text, std::string_view word) {
  for (std::size_t start = text.find(word.front()); start != std::string_view::npos;
       start = text.find(word.front(), start + 1)) {
    if (!AtWordStart(text, start)) continue;
    std::size_t letter = 1;
    for (std::size_t at = start + 1; at < text.size() && text[at] != ' ' && letter < word.size(); ++at) {
      if (text[at] == word[letter]) ++letter;
    }
    if (letter == word.size()) return true;
  }
  return false;
}

// The marked letter of a menu text ("&Reports" gives "R"), empty without a mark.
std::string MarkedLetter(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    if (text[i + 1] == ' ') return {};
    const std::size_t length = std::max<std::size_t>(1, korv::Utf8SequenceLength(text, i + 1));
    std::string letter(text.substr(i + 1, length));
    if (letter.size() == 1 && letter[0] >= 'a' && letter[0] <= 'z') letter[0] = static_cast<char>(letter[0] - 'a' + 'A');
    return letter;
  }
  return {};
}

std::vector<std::string_view> SplitWords(std::string_view folded) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < folded.size() && words.size() < kMaxQueryWords) {
    const std::size_t end = std::min(folded.find(' ', at), folded.size());
    if (end > at) words.push_back(folded.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

}  // namespace

std::string MenuAccelerator(const std::vector<std::string_view>& menuTexts) {
  std::string keys;
  for (std::string_view text : menuTexts) {
    const std::string letter = MarkedLetter(korv::ClipRight(text));
    if (letter.empty()) return {};
    keys += keys.empty() ? "Alt+" : ", ";
    keys += letter;
  }
  return keys;
}

FunctionIndex FunctionIndex::Build(const ItemQueue& items, const ToolbarQueue& toolbarList, const Choosable& choosable) {
  FunctionIndex index;
  std::unordered_map<std::string_view, std::size_t> rowOf;
  rowOf.reserve(items.Records());
  std::vector<const ItemRow*> rows;
  rows.reserve(items.Records());
  for (const ItemRow& row : items) {
    rowOf.emplace(row.ITEMNO.clip(), rows.size());
    rows.push_back(&row);
  }
  std::unordered_map<std::string_view, std::string_view> iconOf;
  for (const ToolbarRow& row : toolbarList) iconOf.emplace(row.PROGID.clip(), row.ICONNAME.clip());

  // The menus a row is in, worked out once per menu: its path and the
  // marked letters leading to it (nullopt: one of them has no mark).
  struct Menu {
    bool known = false;
    bool visiting = false;
    std::string path;
    std::string definitionPath;  // the same by the definitions' own names
    std::optional<std::string> keys;
  };
  std::vector<Menu> menus(rows.size());
  // The menu a row sits in, by the row's parent item number: none for a
  // top-level entry, or one whose parent is not loaded (it is placed by its
  // program id's range, on the menu bar).
  auto parentOf = [&](const ItemRow& row) -> std::optional<std::size_t> {
    const std::string_view parent = row.UPPERLEVELMENUID.clip();
    if (parent.empty() || parent == kTopLevelParent) return std::nullopt;
    auto found = rowOf.find(parent);
    if (found == rowOf.end()) return std::nullopt;
    return found->second;
  };
  // Path and keys of the menu at `position`, including the menu itself.
  std::function<const Menu&(std::size_t, int)> menuAt = [&](std::size_t position, int depth) -> const Menu& {
    Menu& menu = menus[position];
    if (menu.known) return menu;
    const ItemRow& row = *rows[position];
    const std::string text = RemoveAcceleratorMarks(row.MENUNAME.clip());
    const std::string definition = RemoveAcceleratorMarks(row.MENUNAMEDEF.clip());
    const std::string letter = MarkedLetter(row.MENUNAME.clip());
    std::optional<std::size_t> parent = parentOf(row);
    if (menu.visiting || depth > kDeepestMenu) parent.reset();
    menu.visiting = true;
    if (parent) {
      const Menu& outer = menuAt(*parent, depth + 1);
      menu.path = outer.path + kPathSeparator + text;
      menu.definitionPath = outer.definitionPath + ' ' + definition;
      if (outer.keys && !letter.empty()) menu.keys = *outer.keys + ", " + letter;
    } else {
      menu.path = text;
      menu.definitionPath = definition;
      if (!letter.empty()) menu.keys = "Alt+" + letter;
    }
    menu.visiting = false;
    menu.known = true;
    return menu;
  };

  for (std::size_t position = 0; position < rows.size(); ++position) {
    const ItemRow& row = *rows[position];
    if (row.MENUTYPE != kMenuTypeItem || row.ITEMFEQ == 0) continue;
    if (choosable && !choosable(row.ITEMFEQ)) continue;
    FunctionEntry entry;
    entry.itemNo = row.ITEMNO.str();
    entry.control = row.ITEMFEQ;
    entry.text = RemoveAcceleratorMarks(row.MENUNAME.clip());
    entry.definitionName = RemoveAcceleratorMarks(row.MENUNAMEDEF.clip());
    entry.module = row.DLLNAME.str();
    entry.procedure = row.DLLPROCNO;
    const std::string letter = MarkedLetter(row.MENUNAME.clip());
    std::string_view definitionPath;
    if (const std::optional<std::size_t> parent = parentOf(row)) {
      const Menu& menu = menuAt(*parent, 0);
      entry.path = menu.path;
      definitionPath = menu.definitionPath;
      if (menu.keys && !letter.empty()) entry.accelerator = *menu.keys + ", " + letter;
    } else if (!letter.empty()) {
      entry.accelerator = "Alt+" + letter;
    }
    if (auto icon = iconOf.find(row.ITEMNO.clip().substr(0, 15)); icon != iconOf.end()) {
      entry.icon = std::string(icon->second);
      entry.toolbarFunction = true;
    }

    Fields fields;
    fields.text = static_cast<std::uint32_t>(index.folded_.size());
    AppendFoldedForSearch(entry.text, index.folded_);
    index.folded_ += kFieldEnd;
    fields.name = static_cast<std::uint32_t>(index.folded_.size());
    AppendFoldedForSearch(entry.definitionName, index.folded_);
    index.folded_ += kFieldEnd;
    fields.path = static_cast<std::uint32_t>(index.folded_.size());
    // The path by its shown names, then by the definitions' own when they differ.
    AppendFoldedForSearch(entry.path, index.folded_);
    if (const std::string folded = FoldForSearch(definitionPath);
        !folded.empty() && folded != std::string_view(index.folded_).substr(fields.path)) {
      index.folded_ += ' ';
      index.folded_ += folded;
    }
    index.folded_ += kFieldEnd;
    fields.module = static_cast<std::uint32_t>(index.folded_.size());
    AppendFoldedForSearch(entry.module, index.folded_);
    index.folded_ += ' ';
    index.folded_ += std::to_string(entry.procedure);
    index.folded_ += kFieldEnd;
    fields.end = static_cast<std::uint32_t>(index.folded_.size());

    index.byItemNo_.emplace(entry.itemNo, index.entries_.size());
    index.entries_.push_back(std::move(entry));
    index.fields_.push_back(fields);
  }
  index.folded_.shrink_to_fit();
  return index;
}

std::int32_t FunctionIndex::Quality(const Fields& fields, std::string_view phrase,
                                    const std::vector<std::string_view>& words) const {
  const std::string_view all(folded_);
  const auto field = [&](std::uint32_t from, std::uint32_t next) { return all.substr(from, next - from - 1); };
  const std::string_view text = field(fields.text, fields.name);
  const std::string_view name = field(fields.name, fields.path);
  const std::string_view module = field(fields.module, fields.end);
  // The text and name together, and the path and module together: a word
  // is never found across the end of one text, which holds a '\n'.
  const std::string_view texts = all.substr(fields.text, fields.path - fields.text);
  const std::string_view places = all.substr(fields.path, fields.end - fields.path);

  if (phrase == text || phrase == name || phrase == module) return kQualityWhole;
  if (text.starts_with(phrase) || name.starts_with(phrase)) return kQualityPhraseStartsText;
  if (const int found = Contains(texts, phrase)) return found == 2 ? kQualityPhraseInText : kQualityPhraseInsideText;
  if (const int found = Contains(places, phrase)) return found == 2 ? kQualityPhraseInPath : kQualityPhraseInsidePath;
  if (words.size() < 2 && phrase.size() < kShortestWordByLetters) return 0;

  std::size_t typed = 0;
  std::size_t typedInText = 0;
  for (std::string_view word : words) {
    if (texts.find(word) != std::string_view::npos) {
      ++typed;
      ++typedInText;
    } else if (places.find(word) != std::string_view::npos) {
      ++typed;
    } else if (word.size() < kShortestWordByLetters || !(LettersInOrder(text, word) || LettersInOrder(name, word))) {
      return 0;
    }
  }
  if (typed == words.size()) return typedInText == words.size() ? kQualityWordsInText : kQualityWords;
  return kQualityLettersInOrder + static_cast<std::int32_t>(kQualityLettersSpan * typed / words.size());
}

SearchResult FunctionIndex::Find(std::string_view query, const UsageWeights& usage, std::size_t limit) const {
  const std::string phrase = FoldForSearch(query);
  const std::vector<std::string_view> words = SplitWords(phrase);

  SearchResult result;
  std::vector<FunctionMatch>& matches = result.matches;
  for (std::size_t position = 0; position < entries_.size(); ++position) {
    const std::int32_t quality = words.empty() ? 1 : Quality(fields_[position], phrase, words);
    if (quality > 0) matches.push_back({position, quality});
  }
  result.total = matches.size();

  std::vector<double> weight;
  if (!usage.empty()) {
    weight.assign(entries_.size(), 0.0);
    for (const auto& [itemNo, value] : usage) {
      if (auto found = byItemNo_.find(itemNo); found != byItemNo_.end()) weight[found->second] = value;
    }
  }
  const auto weightOf = [&](std::size_t entry) { return weight.empty() ? 0.0 : weight[entry]; };
  const auto better = [&](const FunctionMatch& a, const FunctionMatch& b) {
    if (a.quality != b.quality) return a.quality > b.quality;
    const double wa = weightOf(a.entry);
    const double wb = weightOf(b.entry);
    if (wa != wb) return wa > wb;
    const std::string& ta = entries_[a.entry].text;
    const std::string& tb = entries_[b.entry].text;
    if (ta.size() != tb.size()) return ta.size() < tb.size();
    if (ta != tb) return ta < tb;
    return a.entry < b.entry;
  };
  const std::size_t kept = std::min(limit, matches.size());
  std::partial_sort(matches.begin(), matches.begin() + static_cast<std::ptrdiff_t>(kept), matches.end(), better);
  matches.resize(kept);
  return result;
}

const FunctionEntry* FunctionIndex::FindItem(std::string_view itemNo) const {
  auto found = byItemNo_.find(std::string(korv::ClipRight(itemNo)));
  return found == byItemNo_.end() ? nullptr : &entries_[found->second];
}

std::size_t FunctionIndex::MemoryBytes() const {
  const auto heap = [](const std::string& text) { return text.capacity() > 15 ? text.capacity() + 1 : 0; };
  std::size_t bytes = sizeof(*this) + folded_.capacity() + fields_.capacity() * sizeof(Fields) +
                      entries_.capacity() * sizeof(FunctionEntry);
  for (const FunctionEntry& entry : entries_) {
    bytes += heap(entry.itemNo) + heap(entry.text) + heap(entry.definitionName) + heap(entry.path) +
             heap(entry.module) + heap(entry.accelerator) + heap(entry.icon);
  }
  // Buckets and nodes of the item-number map: a node holds the key, the value and a link.
  bytes += byItemNo_.bucket_count() * sizeof(void*) +
           byItemNo_.size() * (sizeof(std::string) + sizeof(std::size_t) + 2 * sizeof(void*));
  return bytes;
}

}  // namespace menu
