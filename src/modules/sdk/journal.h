// The module journal: one JSON line per module step and entry call, so that
// whoever drives the launcher (its tests, a support engineer following what a
// user's menu choice reached) can see which module did what, in which order
// and on which thread.
//
// Nothing is written unless the environment variable KORVALIN_JOURNAL names a
// file. Each line is appended with a single write() on a descriptor opened
// with O_APPEND for that line, so lines from several modules and threads never
// interleave and the variable may name another file from one line to the next.
// A journal that cannot be written is skipped silently: it must never disturb
// the user's work.
//
//   {"module":"QDTX","step":"INIT","thread":1}
//   {"module":"QDTX","procedure":43,"first":"","second":"","thread":1}
//
// "thread" is the runtime thread number of the caller (0 on a thread the
// runtime does not know). Texts are written as JSON strings; bytes that are
// not well-formed UTF-8 become U+FFFD so that every line stays valid JSON.
//
// The journal takes only what it writes. Callers must never hand it a
// password or any other secret: the file is plain text that anyone with the
// user's rights can read. The entry texts of the product's modules are mail
// lists, messages and option values, never credentials.
#pragma once

#include "platform/core/utf8.h"
#include "platform/runtime/thread.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace korv::journal {

inline constexpr const char* kJournalVariable = "KORVALIN_JOURNAL";

enum class Step { Init, Kill };

// Appends `text` to `out` as the inside of a JSON string.
inline void AppendJsonText(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t pos = 0; pos < text.size();) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte >= 0x80) {
      const std::size_t length = Utf8SequenceLength(text, pos);
      if (length == 0) {
        out += "\\ufffd";
        ++pos;
      } else {
        out.append(text.substr(pos, length));
        pos += length;
      }
      continue;
    }
    switch (byte) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0x0F];
        } else {
          out += static_cast<char>(byte);
        }
    }
    ++pos;
  }
}

// Appends one finished line (ending in '\n') to the journal file, if there is one.
inline void AppendLine(const std::string& line) {
  const char* path = std::getenv(kJournalVariable);
  if (!path || !*path) return;
#if defined(_WIN32)
  const int fd =
      _open(path, _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  if (fd < 0) return;
  (void)_write(fd, line.data(), static_cast<unsigned>(line.size()));
  _close(fd);
#else
  // Without blocking: a named pipe nobody reads must not hold the module up.
  const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
  if (fd < 0) return;
  // One write, never a retry of the rest: a second write could land between
  // another thread's lines. A journal line is far below what a local file
  // takes in one write.
  [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
  ::close(fd);
#endif
}

inline bool Enabled() {
  const char* path = std::getenv(kJournalVariable);
  return path && *path;
}

// INIT or KILL of `module`.
inline void WriteStep(std::string_view module, Step step) {
  if (!Enabled()) return;
  std::string line = "{\"module\":\"";
  AppendJsonText(line, module);
  line += "\",\"step\":\"";
  line += step == Step::Init ? "INIT" : "KILL";
  line += "\",\"thread\":" + std::to_string(CurrentThreadNumber()) + "}\n";
  AppendLine(line);
}

// A call of `module`'s entry, before the procedure runs.
inline void WriteCall(std::string_view module, std::int16_t procedure, std::string_view first,
                      std::string_view second) {
  if (!Enabled()) return;
  std::string line = "{\"module\":\"";
  AppendJsonText(line, module);
  line += "\",\"procedure\":" + std::to_string(procedure) + ",\"first\":\"";
  AppendJsonText(line, first);
  line += "\",\"second\":\"";
  AppendJsonText(line, second);
  line += "\",\"thread\":" + std::to_string(CurrentThreadNumber()) + "}\n";
  AppendLine(line);
}

}  // namespace korv::journal
