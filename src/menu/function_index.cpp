#include "menu/function_index.h"

#include <algorithm>
#include <charconv>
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
    if (letter.size() == 1 && letter[0] >= 'a' && letter[0] <= 'z')
      letter[0] = static_cast<char>(letter[0] - 'a' + 'A');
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

namespace {

// Item numbers are short: FNV-1a over their bytes is quicker than the
// library's hash for texts of any length.
struct ShortTextHash {
  std::size_t operator()(std::string_view text) const noexcept {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return static_cast<std::size_t>(hash);
  }
};

// The text without its accelerator marks, into `buffer` (which it reuses).
std::string_view Shown(std::string_view text, std::string& buffer) {
  if (buffer.size() < text.size()) buffer.resize(text.size());
  return std::string_view(buffer.data(), RemoveAcceleratorMarks(text, buffer.data()));
}

}  // namespace

FunctionIndex FunctionIndex::Build(const ItemQueue& items, const ToolbarQueue& toolbarList,
                                   const Choosable& choosable) {
  FunctionIndex index;
  // The rows that are menus, by item number: the places entries sit in.
  // An open-addressing table, made once the rows have been read: each entry
  // looks its parent up in it.
  struct MenuRow {
    std::uint64_t hash = 0;
    std::string_view id;
    const ItemRow* row = nullptr;  // null: a free slot
    std::int32_t menu = -1;        // in menus_, once worked out
    bool visiting = false;
  };
  // Copies of the menus' rows, as the queue hands out copies; the table
  // below points into them.
  std::vector<ItemRow> menuList;
  std::vector<MenuRow> menuRows;
  std::size_t mask = 0;
  const auto findMenu = [&](std::string_view id) -> MenuRow* {
    if (menuRows.empty()) return nullptr;
    const std::uint64_t hash = ShortTextHash{}(id);
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      MenuRow& candidate = menuRows[slot];
      if (candidate.row == nullptr) return nullptr;
      if (candidate.hash == hash && candidate.id == id) return &candidate;
    }
  };
  const std::size_t itemCount = items.Records();
  // The toolbar list's icons by program id, sorted for a binary search.
  std::vector<std::pair<std::string_view, std::string_view>> icons;
  icons.reserve(toolbarList.Records());
  for (const ToolbarRow& row : toolbarList) icons.emplace_back(row.PROGID.clip(), row.ICONNAME.clip());
  std::stable_sort(icons.begin(), icons.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  // Folded paths of the menus while they are worked out: shown names, own names.
  std::vector<std::pair<std::string, std::string>> foldedPaths;
  std::string shownBuffer;
  std::string definitionBuffer;
  // The menu of `parent` (an item number), worked out with its own menus first; -1 for none.
  std::function<std::int32_t(std::string_view, int)> menuOf = [&](std::string_view parent,
                                                                  int depth) -> std::int32_t {
    if (parent.empty() || parent == kTopLevelParent) return -1;
    MenuRow* found = findMenu(parent);
    if (found == nullptr) return -1;  // placed by its range, on the menu bar
    MenuRow& menuRow = *found;
    if (menuRow.menu >= 0) return menuRow.menu;
    if (menuRow.visiting || depth > kDeepestMenu) return -1;  // a loop in the definitions
    menuRow.visiting = true;
    const std::int32_t outer = menuOf(menuRow.row->UPPERLEVELMENUID.clip(), depth + 1);
    menuRow.visiting = false;
    const std::string_view text = menuRow.row->MENUNAME.clip();
    const std::string_view shown = Shown(text, shownBuffer);
    const std::string_view definition = Shown(menuRow.row->MENUNAMEDEF.clip(), definitionBuffer);
    const std::string letter = MarkedLetter(text);
    Menu menu;
    std::pair<std::string, std::string> folded;
    if (outer >= 0) {
      const Menu& parentMenu = index.menus_[static_cast<std::size_t>(outer)];
      const auto& [outerShown, outerDefinition] = foldedPaths[static_cast<std::size_t>(outer)];
      menu.path.reserve(parentMenu.path.size() + 4 + shown.size());
      menu.path.append(parentMenu.path).append(kPathSeparator).append(shown);
      if (!parentMenu.keys.empty() && !letter.empty())
        menu.keys.append(parentMenu.keys).append(", ").append(letter);
      folded.first.reserve(outerShown.size() + 1 + shown.size());
      folded.first.append(outerShown).append(1, ' ');
      folded.second.reserve(outerDefinition.size() + 1 + definition.size());
      folded.second.append(outerDefinition).append(1, ' ');
    } else {
      menu.path = shown;
      if (!letter.empty()) menu.keys.append("Alt+").append(letter);
    }
    AppendFoldedForSearch(shown, folded.first);
    AppendFoldedForSearch(definition, folded.second);
    index.menus_.push_back(std::move(menu));
    foldedPaths.push_back(std::move(folded));
    return menuRow.menu = static_cast<std::int32_t>(index.menus_.size() - 1);
  };

  index.entries_.reserve(itemCount);
  index.texts_.reserve(itemCount * 24);
  index.folded_.reserve(itemCount * 24);
  const auto keep = [&index](std::string_view text) {
    const Span span{static_cast<std::uint32_t>(index.texts_.size()), static_cast<std::uint32_t>(text.size())};
    index.texts_.append(text);
    return span;
  };
  std::size_t folded = 0;
  // Entries come in item-number order, as the toolbar list's ids are sorted:
  // the icons are found walking both lists along.
  auto nextIcon = icons.begin();
  // Siblings mostly follow each other: the last parent's menu is kept at hand.
  std::string_view lastParent;
  std::int32_t lastMenu = -1;
  bool haveLast = false;
  std::string lastModule;
  std::uint32_t lastModuleName = 0;
  std::unordered_map<std::string, std::uint32_t> moduleNumbers;
  std::string foldedModule = " ";
  // One pass over the rows, each decoded once: the menus are noted on the
  // way and the entries' parents looked up once all of them are known.
  std::vector<FixedText<20>> parents;
  parents.reserve(itemCount);
  for (const ItemRow& row : items) {
    if (row.MENUTYPE == kMenuTypeMenu) menuList.push_back(row);
    if (row.MENUTYPE != kMenuTypeItem || row.ITEMFEQ == 0) continue;
    if (choosable && !choosable(row.ITEMFEQ)) continue;
    Stored entry;
    entry.control = row.ITEMFEQ;
    entry.procedure = row.DLLPROCNO;
    const std::string_view itemNo = row.ITEMNO.clip();
    entry.itemNo = keep(itemNo);
    // Texts are kept with their accelerator marks, which the search does not
    // see, and taken out for the few entries shown.
    const std::string_view text = row.MENUNAME.clip();
    entry.text = keep(text);
    // The definition's own name is mostly the untranslated text itself (cut to its width).
    const std::string_view definition = row.MENUNAMEDEF.clip();
    const bool ownDefinition =
        !(definition == text.substr(0, definition.size()) &&
          (definition.size() == text.size() || definition.size() == row.MENUNAMEDEF.size()));
    if (ownDefinition) entry.definitionName = keep(definition);
    // A few modules run every function: each name is kept once.
    if (const std::string_view module = row.DLLNAME.clip();
        index.modules_.empty() || module != index.modules_[lastModuleName]) {
      const auto [known, added] =
          moduleNumbers.emplace(std::string(module), static_cast<std::uint32_t>(index.modules_.size()));
      if (added) index.modules_.emplace_back(module);
      lastModuleName = known->second;
    }
    entry.module = lastModuleName;
    parents.push_back(row.UPPERLEVELMENUID);
    const std::string_view id = itemNo.substr(0, 15);
    if (nextIcon != icons.begin() && std::prev(nextIcon)->first > id)
      nextIcon = icons.begin();  // out of order
    while (nextIcon != icons.end() && nextIcon->first < id) ++nextIcon;
    if (nextIcon != icons.end() && nextIcon->first == id) {
      entry.icon = keep(nextIcon->second);
      entry.toolbarFunction = true;
    }

    folded = index.folded_.size();
    AppendFoldedForSearch(text, index.folded_);
    if (ownDefinition) {
      index.folded_ += kFieldEnd;
      AppendFoldedForSearch(definition, index.folded_);
    }
    entry.foldedTexts = {static_cast<std::uint32_t>(folded),
                         static_cast<std::uint32_t>(index.folded_.size() - folded)};
    folded = index.folded_.size();
    // A few modules run every function: each is folded once.
    if (const std::string_view module = row.DLLNAME.clip(); module != lastModule) {
      lastModule = module;
      foldedModule.clear();
      AppendFoldedForSearch(module, foldedModule);
      foldedModule += ' ';
    }
    index.folded_ += foldedModule;
    char number[16];
    const auto written = std::to_chars(number, number + sizeof number, row.DLLPROCNO);
    index.folded_.append(number, written.ptr);
    entry.foldedModule = {static_cast<std::uint32_t>(folded),
                          static_cast<std::uint32_t>(index.folded_.size() - folded)};
    index.entries_.push_back(entry);
  }
  index.menus_.reserve(menuList.size());
  foldedPaths.reserve(menuList.size());
  std::size_t slots = 16;
  while (slots < menuList.size() * 2) slots *= 2;
  menuRows.resize(slots);
  mask = slots - 1;
  for (const ItemRow& menuListed : menuList) {
    const ItemRow* row = &menuListed;
    const std::string_view id = row->ITEMNO.clip();
    if (findMenu(id) != nullptr) continue;  // item numbers are unique in ITEMQ; the first would win
    const std::uint64_t hash = ShortTextHash{}(id);
    std::size_t slot = hash & mask;
    while (menuRows[slot].row != nullptr) slot = (slot + 1) & mask;
    menuRows[slot] = MenuRow{hash, id, row};
  }
  for (std::size_t e = 0; e < index.entries_.size(); ++e) {
    const std::string_view parent = parents[e].clip();
    if (!haveLast || parent != lastParent) {
      const MenuRow* known = findMenu(parent);
      lastMenu = known == nullptr ? -1 : known->menu >= 0 ? known->menu : menuOf(parent, 0);
      lastParent = parent;
      haveLast = true;
    }
    index.entries_[e].menu = lastMenu;
  }
  // The menus' folded paths after the entries' texts, both names in one.
  for (std::size_t m = 0; m < index.menus_.size(); ++m) {
    const auto& [shown, definition] = foldedPaths[m];
    folded = index.folded_.size();
    index.folded_ += shown;
    if (definition != shown) {
      index.folded_ += kFieldEnd;
      index.folded_ += definition;
    }
    index.menus_[m].folded = {static_cast<std::uint32_t>(folded),
                              static_cast<std::uint32_t>(index.folded_.size() - folded)};
  }
  // Kept in item-number order for the lookups by item number (ITEMQ is in that order already).
  const auto byItemNo = [&index](const Stored& a, const Stored& b) {
    return index.TextOf(a.itemNo) < index.TextOf(b.itemNo);
  };
  if (!std::is_sorted(index.entries_.begin(), index.entries_.end(), byItemNo)) {
    std::stable_sort(index.entries_.begin(), index.entries_.end(), byItemNo);
  }
  index.texts_.shrink_to_fit();
  index.folded_.shrink_to_fit();
  return index;
}

std::int32_t FunctionIndex::Quality(const Stored& entry, std::string_view phrase,
                                    const std::vector<std::string_view>& words) const {
  // The text, and after a '\n' the definition's own name when it differs: a
  // word is never found across the end of one text.
  const std::string_view texts = FoldedOf(entry.foldedTexts);
  const std::size_t end = texts.find(kFieldEnd);
  const std::string_view text = texts.substr(0, end);
  const std::string_view name = end == std::string_view::npos ? std::string_view() : texts.substr(end + 1);
  const std::string_view module = FoldedOf(entry.foldedModule);
  const std::string_view path =
      entry.menu < 0 ? std::string_view() : FoldedOf(menus_[static_cast<std::size_t>(entry.menu)].folded);

  if (phrase == text || phrase == name || phrase == module) return kQualityWhole;
  if (text.starts_with(phrase) || (!name.empty() && name.starts_with(phrase)))
    return kQualityPhraseStartsText;
  if (const int found = Contains(texts, phrase))
    return found == 2 ? kQualityPhraseInText : kQualityPhraseInsideText;
  if (const int found = std::max(Contains(path, phrase), Contains(module, phrase))) {
    return found == 2 ? kQualityPhraseInPath : kQualityPhraseInsidePath;
  }
  if (words.size() < 2 && phrase.size() < kShortestWordByLetters) return 0;

  std::size_t typed = 0;
  std::size_t typedInText = 0;
  for (std::string_view word : words) {
    if (texts.find(word) != std::string_view::npos) {
      ++typed;
      ++typedInText;
    } else if (path.find(word) != std::string_view::npos || module.find(word) != std::string_view::npos) {
      ++typed;
    } else if (word.size() < kShortestWordByLetters ||
               !(LettersInOrder(text, word) || LettersInOrder(name, word))) {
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
    const std::int32_t quality = words.empty() ? 1 : Quality(entries_[position], phrase, words);
    if (quality > 0) matches.push_back({position, quality});
  }
  result.total = matches.size();

  std::vector<double> weight;
  if (!usage.empty()) {
    weight.assign(entries_.size(), 0.0);
    for (const auto& [itemNo, value] : usage) {
      const auto found =
          std::lower_bound(entries_.begin(), entries_.end(), std::string_view(itemNo),
                           [this](const Stored& e, std::string_view id) { return TextOf(e.itemNo) < id; });
      if (found != entries_.end() && TextOf(found->itemNo) == itemNo) {
        weight[static_cast<std::size_t>(found - entries_.begin())] = value;
      }
    }
  }
  const auto weightOf = [&](std::size_t entry) { return weight.empty() ? 0.0 : weight[entry]; };
  const auto better = [&](const FunctionMatch& a, const FunctionMatch& b) {
    if (a.quality != b.quality) return a.quality > b.quality;
    const double wa = weightOf(a.entry);
    const double wb = weightOf(b.entry);
    if (wa != wb) return wa > wb;
    const std::string_view ta = TextOf(entries_[a.entry].text);
    const std::string_view tb = TextOf(entries_[b.entry].text);
    if (ta.size() != tb.size()) return ta.size() < tb.size();
    if (ta != tb) return ta < tb;
    return a.entry < b.entry;
  };
  const std::size_t kept = std::min(limit, matches.size());
  std::partial_sort(matches.begin(), matches.begin() + static_cast<std::ptrdiff_t>(kept), matches.end(),
                    better);
  matches.resize(kept);
  return result;
}

FunctionEntry FunctionIndex::Entry(std::size_t position) const {
  const Stored& stored = entries_[position];
  FunctionEntry entry;
  entry.itemNo = TextOf(stored.itemNo);
  entry.control = stored.control;
  entry.text = RemoveAcceleratorMarks(TextOf(stored.text));
  entry.definitionName =
      stored.definitionName.size == 0 ? entry.text : RemoveAcceleratorMarks(TextOf(stored.definitionName));
  entry.module = modules_[stored.module];
  entry.procedure = stored.procedure;
  entry.icon = TextOf(stored.icon);
  entry.toolbarFunction = stored.toolbarFunction;
  const std::string letter = MarkedLetter(TextOf(stored.text));
  if (stored.menu >= 0) {
    const Menu& menu = menus_[static_cast<std::size_t>(stored.menu)];
    entry.path = menu.path;
    if (!menu.keys.empty() && !letter.empty()) entry.accelerator = menu.keys + ", " + letter;
  } else if (!letter.empty()) {
    entry.accelerator = "Alt+" + letter;
  }
  return entry;
}

std::optional<FunctionEntry> FunctionIndex::FindItem(std::string_view rawItemNo) const {
  const std::string_view itemNo = korv::ClipRight(rawItemNo);
  const auto found =
      std::lower_bound(entries_.begin(), entries_.end(), itemNo,
                       [this](const Stored& e, std::string_view id) { return TextOf(e.itemNo) < id; });
  if (found != entries_.end() && TextOf(found->itemNo) == itemNo)
    return Entry(static_cast<std::size_t>(found - entries_.begin()));
  return std::nullopt;
}

std::size_t FunctionIndex::MemoryBytes() const {
  std::size_t bytes = sizeof(*this) + entries_.capacity() * sizeof(Stored) +
                      menus_.capacity() * sizeof(Menu) + texts_.capacity() + folded_.capacity();
  bytes += modules_.capacity() * sizeof(std::string);
  for (const Menu& menu : menus_) {
    if (menu.path.capacity() > 15) bytes += menu.path.capacity() + 1;
    if (menu.keys.capacity() > 15) bytes += menu.keys.capacity() + 1;
  }
  return bytes;
}

}  // namespace menu
