// The INI reader and writer: a file reads back byte for byte as it was, and
// one entry set in it reads back as written while every other entry keeps
// its value and the file keeps every byte the change did not touch.
//
// Input: the file's bytes, then (after the last NUL) "section\x01key\x01value".
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "platform/runtime/ini_file.h"

namespace {

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// True when entry (sectionB, keyB) names the entry (sectionA, keyA) set in a
// new file: the same names up to case and blanks.
bool SameEntry(const std::string& sectionA, const std::string& keyA, const std::string& sectionB,
               const std::string& keyB) {
  korv::IniDocument probe;
  if (probe.Set(sectionA, keyA, "x") != korv::IniWriteResult::Ok) return false;
  return probe.Value(sectionB, keyB) == std::optional<std::string>("x");
}

// The file's lines, each with its line ending.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.rfind('\0');
  const std::string_view file = split == std::string_view::npos ? input : input.substr(0, split);
  const std::string_view change =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  korv::IniDocument document = korv::IniDocument::Parse(file);
  FUZZ_CHECK(document.Bytes() == file);

  // Every entry as it reads before the change.
  std::vector<std::pair<std::pair<std::string, std::string>, std::optional<std::string>>> before;
  for (const std::string& section : document.Sections()) {
    for (const std::string& key : document.Keys(section)) {
      before.push_back({{section, key}, document.Value(section, key)});
    }
  }

  const std::vector<std::string_view> parts = Split(change, '\x01');
  if (parts.size() != 3) return 0;
  const std::string section(parts[0]), key(parts[1]), value(parts[2]);
  const korv::IniDocument untouched = document;
  if (document.Set(section, key, value) != korv::IniWriteResult::Ok) {
    FUZZ_CHECK(document.Bytes() == untouched.Bytes());  // a refused change changes nothing
    return 0;
  }
  const std::string written = document.Bytes();
  const korv::IniDocument reread = korv::IniDocument::Parse(written);
  FUZZ_CHECK(reread.Bytes() == written);
  // A character a Windows-1252 file cannot hold is written as '?'.
  const std::string expected = document.Encoding() == korv::TextEncoding::Utf8
                                   ? value
                                   : korv::DecodeWindows1252(korv::EncodeWindows1252(value));
  FUZZ_CHECK(reread.Value(section, key) == std::optional<std::string>(expected));
  for (const auto& [name, old] : before) {
    if (SameEntry(section, key, name.first, name.second)) continue;
    FUZZ_CHECK(reread.Value(name.first, name.second) == old);
  }
  // A Windows-1252 file the change would leave reading as UTF-8 is written
  // as UTF-8 as a whole; every other change keeps the other lines.
  if (reread.Encoding() != untouched.Encoding()) {
    FUZZ_CHECK(untouched.Encoding() == korv::TextEncoding::Windows1252);
    return 0;
  }
  // Every line but the one changed stays as it was: at most one old line
  // is replaced (a value, or the last line gaining its line ending), by at
  // most three (that line, a new section and its new key).
  const std::vector<std::string_view> oldLines = Lines(file);
  const std::vector<std::string_view> newLines = Lines(written);
  std::size_t head = 0;
  while (head < oldLines.size() && head < newLines.size() && oldLines[head] == newLines[head]) ++head;
  std::size_t tail = 0;
  while (tail < oldLines.size() - head && tail < newLines.size() - head &&
         oldLines[oldLines.size() - 1 - tail] == newLines[newLines.size() - 1 - tail]) {
    ++tail;
  }
  FUZZ_CHECK(oldLines.size() - head - tail <= 1);
  FUZZ_CHECK(newLines.size() - head - tail <= 3);
  return 0;
}
