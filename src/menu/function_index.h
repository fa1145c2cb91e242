// The function index: every menu function the user can choose now, with the
// texts a person may search it by, and the ranked search over them that the
// command palette shows.
//
// An entry is a menu item the frame has made (ITEMFEQ not 0, so none that is
// hidden, of another system or switched off by its menu template row; a
// switched-off menu takes its entries with it). Menus, separators and the
// standard edit and window items are not functions and are not listed.
//
// Each entry is found by four texts, each folded as FoldForSearch says: the
// shown (translated) text, the definition's own name, the path of menus it
// sits in ("Reports › Sales", by the shown names and by the definitions'
// own), and its module and procedure ("qdtx 12").
//
// A search splits the query into words; every word must be found, in any
// order and in any of the four texts. Match quality follows the tiers of the
// application's fuzzy matcher (FuzzyClass), strongest first:
//   1000  the query is the whole text, name, or module and procedure
//    920  the text or name begins with the query as it stands
//    900  the query appears as it stands in the text or name (880 not at a word start)
//    850  it appears as it stands in the path or module (830 not at a word start)
//    820  every word appears as typed, all in the text or name
//    800  every word appears as typed, somewhere
//  300-700 some words appear only by their letters in order, within one word of
//         the text or name and starting where that word starts ("cstmr" finds
//         "Customer"), a dropped letter being the typing mistake the matcher
//         forgives; 300 plus 400 times the share of words that appear as typed.
// Words of fewer than three letters count only as typed.
// Within one quality the user's own use decides (how often and how lately
// the function was chosen, FunctionUsage); then the shorter text, then the
// text in alphabetical order.
//
// Threads: built once per opening of the frame, on the frame's thread, then
// read-only; any number of threads may search one index at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "menu/menu_manager.h"
#include "platform/runtime/event.h"

namespace menu {

// Between the menus of a path, as the palette shows it.
inline constexpr const char* kPathSeparator = " \u203A ";

// Match qualities (see above).
inline constexpr std::int32_t kQualityWhole = 1000;
inline constexpr std::int32_t kQualityPhraseStartsText = 920;
inline constexpr std::int32_t kQualityPhraseInText = 900;
inline constexpr std::int32_t kQualityPhraseInsideText = 880;
inline constexpr std::int32_t kQualityPhraseInPath = 850;
inline constexpr std::int32_t kQualityPhraseInsidePath = 830;
inline constexpr std::int32_t kQualityWordsInText = 820;
inline constexpr std::int32_t kQualityWords = 800;
inline constexpr std::int32_t kQualityLettersInOrder = 300;
inline constexpr std::int32_t kQualityLettersSpan = 400;
// The words a query may have; more are not looked at.
inline constexpr std::size_t kMaxQueryWords = 8;

// An entry as the palette shows and runs it.
struct FunctionEntry {
  std::string itemNo;               // ITEMNO without trailing blanks
  korv::ControlNumber control = 0;  // ITEMFEQ: the menu item a choice runs
  std::string text;                 // shown text without its accelerator marks
  std::string definitionName;       // the definition's own name, without marks
  std::string path;                 // the menus it is in, outermost first, kPathSeparator between
  std::string module;               // DLLNAME without trailing blanks
  std::int32_t procedure = 0;       // DLLPROCNO
  std::string accelerator;          // the keys that reach it through the menus: "Alt+R, S, B"
  std::string icon;                 // its icon on the toolbar list ("~name.svg"), or empty
  bool toolbarFunction = false;     // on the toolbar list (TOOLBARQ): may go on the user toolbar
};

// How often and how lately the user chose each function, by item number,
// as one weight (FunctionUsage::Weights).
using UsageWeights = std::unordered_map<std::string, double>;

struct FunctionMatch {
  std::size_t entry = 0;  // position in the index
  std::int32_t quality = 0;
};

struct SearchResult {
  std::vector<FunctionMatch> matches;  // best first, at most the limit asked for
  std::size_t total = 0;               // how many entries match in all
};

class FunctionIndex {
 public:
  // Whether the frame has the menu item `control` (and so a person can
  // choose it from the menus now). Without one, every row with a control counts.
  using Choosable = std::function<bool(korv::ControlNumber control)>;

  FunctionIndex() = default;
  // The entries of `items` (ITEMQ after the menus were made, in ITEMNO
  // order) that have a control and that `choosable` accepts, with the icons
  // of `toolbarList` (TOOLBARQ).
  static FunctionIndex Build(const ItemQueue& items, const ToolbarQueue& toolbarList,
                             const Choosable& choosable = {});

  // The entries matching `query`, ranked. An empty query matches every
  // entry, all of one quality, so the user's own use orders them.
  SearchResult Find(std::string_view query, const UsageWeights& usage, std::size_t limit) const;

  std::size_t Size() const { return entries_.size(); }
  FunctionEntry Entry(std::size_t position) const;
  // The entry of an item number; none when the index has no such entry.
  std::optional<FunctionEntry> FindItem(std::string_view itemNo) const;
  // Bytes the index holds on the heap and in itself (for the benchmark's report).
  std::size_t MemoryBytes() const;

 private:
  // A piece of texts_ or folded_.
  struct Span {
    std::uint32_t at = 0;
    std::uint32_t size = 0;
  };
  // One menu that entries sit in: where it is, by shown and by own names.
  struct Menu {
    std::string path;  // shown names, kPathSeparator between
    std::string keys;  // "Alt+R, S" up to this menu; empty when one has no mark
    Span folded;       // both paths, folded, in folded_
  };
  // One entry, its texts kept in texts_ and folded_ rather than strings of its own.
  struct Stored {
    Span itemNo;               // in texts_
    Span text;                 // in texts_, with its accelerator marks
    Span definitionName;       // in texts_, with its marks; empty when it is the text
    std::uint32_t module = 0;  // in modules_
    Span icon;                 // in texts_
    Span foldedTexts;          // text and name, folded, in folded_
    Span foldedModule;         // "module procedure", folded, in folded_
    korv::ControlNumber control = 0;
    std::int32_t procedure = 0;
    std::int32_t menu = -1;  // in menus_; -1 on the menu bar
    bool toolbarFunction = false;
  };
  std::int32_t Quality(const Stored& entry, std::string_view phrase,
                       const std::vector<std::string_view>& words) const;
  std::string_view TextOf(Span span) const { return std::string_view(texts_).substr(span.at, span.size); }
  std::string_view FoldedOf(Span span) const { return std::string_view(folded_).substr(span.at, span.size); }

  std::vector<Stored> entries_;  // in ITEMNO order
  std::vector<Menu> menus_;
  std::vector<std::string> modules_;  // the module names, each once
  std::string texts_;
  std::string folded_;
};

}  // namespace menu
