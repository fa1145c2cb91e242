/*
 * Turns the bytes of a menu language file into a lookup table from item number to translated text.
 * Load reads the file and hands its bytes to Parse, which settles on one encoding for the whole
 * text, walks it line by line and stores the entries of a single section. Keys are trimmed,
 * decoded and folded before they are stored, and Value trims and folds its argument the same way,
 * so both sides meet on equal strings.
 */
#include "menu/menu_language_file.h"

#include <algorithm>

#include <QString>

#include "platform/runtime/regular_file.h"
#include "platform/runtime/text_codec.h"

namespace menu {
namespace {

// The same blanks, trimming, quoting and folding as the settings files.
constexpr std::string_view kBlanks = " \t\r\v\f";

std::string_view Trim(std::string_view s) {
  const std::size_t first = s.find_first_not_of(kBlanks);
  // Without this return, a string of nothing but blanks would reach substr with npos and throw.
  if (first == std::string_view::npos) return {};
  const std::size_t last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

std::string Fold(std::string_view name) {
  // Item numbers are ASCII; only other names need the full folding.
  bool ascii = true;
  std::string folded(name);
  for (char& c : folded) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (ascii) return folded;
  // Starts again from name, since the loop may have lowered part of folded. The bytes must be
  // UTF-8 here, so Parse decodes before it folds.
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toCaseFolded().toStdString();
}

std::string Decode(std::string_view raw, korv::TextEncoding encoding) {
  return encoding == korv::TextEncoding::Utf8 ? std::string(raw) : korv::DecodeWindows1252(raw);
}

}  // namespace

std::optional<MenuLanguageTable> MenuLanguageTable::Load(const std::string& path) {
  // Never waits: a named pipe in the file's place is refused, and said.
  const korv::FileRead read = korv::ReadRegularFile(path);
  if (read.outcome == korv::FileRead::Outcome::Refused) korv::ReportRefusedFile(path, read.problem);
  if (read.outcome != korv::FileRead::Outcome::Read) return std::nullopt;
  return Parse(read.bytes);
}

MenuLanguageTable MenuLanguageTable::Parse(std::string_view bytes) {
  MenuLanguageTable table;
  std::string_view body = bytes;
  korv::TextEncoding encoding = korv::TextEncoding::Utf8;
  if (body.substr(0, korv::kUtf8Bom.size()) == korv::kUtf8Bom) body.remove_prefix(korv::kUtf8Bom.size());
  // One invalid sequence switches the whole file to Windows-1252, and body then goes back to the
  // full bytes, a byte order mark included.
  if (!korv::IsValidUtf8(body)) {
    encoding = korv::TextEncoding::Windows1252;
    body = bytes;
  }
  const std::string wanted = Fold(kMenuLanguageSection);
  enum class Where { Before, Inside, After } where = Where::Before;
  std::size_t pos = 0;
  while (pos < body.size() && where != Where::After) {
    const std::size_t newline = body.find('\n', pos);
    std::string_view line =
        body.substr(pos, newline == std::string_view::npos ? std::string_view::npos : newline - pos);
    pos = newline == std::string_view::npos ? body.size() : newline + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    const std::string_view text = Trim(line);
    if (text.empty() || text.front() == ';') continue;
    if (text.front() == '[') {
      const std::size_t close = text.find(']');
      // A line with no closing bracket is no header and falls through: inside the section, [a=b is
      // stored under the key [a.
      if (close != std::string_view::npos) {
        const bool ours = Fold(Decode(Trim(text.substr(1, close - 1)), encoding)) == wanted;
        // Only the first section of the name counts.
        if (where == Where::Inside)
          where = Where::After;
        else if (ours)
          where = Where::Inside;
        continue;
      }
    }
    if (where != Where::Inside) continue;
    // The first equals sign splits the line, so 10=a=b gives key 10 and value a=b.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, equals));
    if (key.empty()) continue;
    std::string_view value = Trim(line.substr(equals + 1));
    // One matching pair is removed after trimming, so blanks inside the quotes survive. The size
    // test keeps a lone quote from counting as its own pair.
    if (value.size() >= 2 && IsQuote(value.front()) && value.front() == value.back()) {
      value = value.substr(1, value.size() - 2);
    }
    // emplace keeps the first key of a name.
    table.values_.emplace(Fold(Decode(key, encoding)), Decode(value, encoding));
  }
  return table;
}

// A key with nothing after its equals sign gives an empty string, not nullopt.
std::optional<std::string> MenuLanguageTable::Value(std::string_view itemNo) const {
  const auto found = values_.find(Fold(Trim(itemNo)));
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

std::vector<std::string> MenuLanguageTable::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(values_.size());
  for (const auto& entry : values_) keys.push_back(entry.first);
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::string MenuLanguageTable::KeyFor(std::string_view itemNo) { return Fold(Trim(itemNo)); }

}  // namespace menu
