// The command-line reader: any argument list, in the system's encoding or
// already decoded, is read without harm, and the first named value on the
// line is found under its own key.
//
// Input: the arguments, separated by NUL bytes; the first is the program.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/runtime/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  for (;;) {
    const std::size_t end = input.find('\0');
    words.emplace_back(input.substr(0, end));
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  const korv::CommandLine fromSystem(static_cast<int>(argv.size()), argv.data());
  FUZZ_CHECK(fromSystem.Arguments().size() == words.size() - 1);

  const korv::CommandLine line(words.front(), std::vector<std::string>(words.begin() + 1, words.end()));
  (void)korv::StandardOptions::Find(line);
  (void)korv::StandardOptions::Find(fromSystem);
  bool first = true;
  for (const std::string& argument : line.Arguments()) {
    std::string_view text = argument;
    if (!text.empty() && text.front() == '/') {
      text.remove_prefix(1);
      FUZZ_CHECK(text.empty() || line.Has(text.substr(0, text.find('='))) || text.front() == '=' ||
                 text.front() == '/');
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = text.substr(0, equals);
    if (key.empty() || key.front() == '/') continue;
    const auto found = line.Find(key);
    FUZZ_CHECK(found.has_value());
    if (first) FUZZ_CHECK(*found == text.substr(equals + 1));
    first = false;
    FUZZ_CHECK(line.Value(key) == *found);
  }
  return 0;
}
