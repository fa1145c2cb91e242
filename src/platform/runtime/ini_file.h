// INI settings files, read and written the way the Windows launcher's own
// private-profile calls did, so a user's existing file keeps working and keeps
// looking the way they left it.
//
// Reading rules:
//  - section and key names are case-insensitive and trimmed of blanks;
//  - a line whose first non-blank character is ';' is a comment;
//  - `[name]` starts a section, `key=value` is an entry (split at the first
//    '='); any other line is ignored; entries before the first section belong
//    to no section and cannot be read;
//  - the value is trimmed of blanks; if it is then enclosed in one pair of
//    matching double or single quotes, that pair is removed; everything else
//    (commas, backslashes, ';', '#', further '=') is kept verbatim;
//  - the first section of a name wins, and within it the first key of a name;
//  - line endings are CRLF or LF; text is UTF-8 (optionally with a BOM), else
//    Windows-1252.
//
// Writing changes one entry and keeps every other byte of the file (but for
// one case: a Windows-1252 file that the change would leave reading as UTF-8
// is written as UTF-8, every text as it read and the new value as given): an
// existing entry has its value replaced in place (indentation, key spelling,
// the blanks around '=' and the line ending stay); a new key goes after the
// last entry of its section; a new section goes at the end of the file. New
// text uses the file's encoding and line ending; a new file is UTF-8 without
// BOM with the platform's line ending. A value that would not read back as
// written (outer blanks, or already enclosed in matching quotes) is written
// inside double quotes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/text_codec.h"

namespace korv {

enum class IniWriteResult {
  Ok,
  InvalidName,    // empty, not UTF-8, or holds a character the file cannot keep in a name
  InvalidValue,   // holds a line break or NUL, which no INI line can carry, or is not UTF-8
  FolderMissing,  // the file's folder does not exist; it is never created
  ReadFailed,     // the file exists but could not be read
  WriteFailed,    // the new contents could not be saved; the old file stands
  NotAFile,       // something other than a regular file (a named pipe, a folder) has the file's name
};

// One INI file in memory: its lines exactly as they were, plus what they mean.
class IniDocument {
 public:
  // An empty new file: UTF-8 without BOM, the platform's line ending.
  IniDocument();

  static IniDocument Parse(std::string_view bytes);

  std::optional<std::string> Value(std::string_view section, std::string_view key) const;

  // Names as spelled at their first occurrence, in file order.
  std::vector<std::string> Sections() const;
  std::vector<std::string> Keys(std::string_view section) const;

  // Sets one entry following the writing rules above. On failure the
  // document is unchanged.
  IniWriteResult Set(std::string_view section, std::string_view key, std::string_view value);

  // The file's bytes, byte for byte what was parsed apart from what Set changed.
  std::string Bytes() const;

  TextEncoding Encoding() const { return encoding_; }
  const std::string& LineEnding() const { return lineEnding_; }

 private:
  enum class LineKind { Other, Section, Entry };

  struct Line {
    std::string raw;     // in the file's encoding, without the line ending
    std::string ending;  // "\r\n", "\n", or "" for a last line without one
    LineKind kind = LineKind::Other;
    std::string name;            // section or key name as written, UTF-8
    std::string foldedName;      // the name case-folded, for comparisons
    std::string value;           // entry value after trimming and unquoting
    std::size_t valueStart = 0;  // offset in `raw` where the value text begins
  };

  static Line ParseLine(std::string raw, std::string ending, TextEncoding encoding);
  std::optional<std::size_t> FindSection(std::string_view foldedSection) const;
  std::size_t SectionEnd(std::size_t sectionLine) const;
  void InsertLine(std::size_t index, std::string utf8Text);
  // Makes the change of Set, whose names and value are already checked, in
  // the file's present encoding.
  void Apply(std::string_view section, std::string_view key, std::string_view value);
  // A Windows-1252 document whose bytes would now read as UTF-8, so that its
  // texts would change meaning.
  bool WouldReadAsUtf8() const;

  std::vector<Line> lines_;
  TextEncoding encoding_ = TextEncoding::Utf8;
  bool hasBom_ = false;
  std::string lineEnding_;
};

// Whole-file operations on a path (UTF-8). A path that names anything but a
// regular file (a named pipe, a device, a folder) is never opened for reading
// or writing: it reads as a missing file, a write gives NotAFile, and the user
// is told once (ReportRefusedFile). Writes from any thread of the
// process are serialised, so two threads writing different keys of one file
// both land; each write reaches the disk atomically (the old file or the new,
// never half of one).
class IniFile {
 public:
  IniFile() = delete;

  // nullopt when the file is missing or unreadable.
  static std::optional<IniDocument> Load(const std::string& path);

  // The value, or `defaultValue` when the file, section or key is missing. A
  // key that is present with an empty value gives "".
  static std::string Read(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view defaultValue = {});

  static IniWriteResult Write(const std::string& path, std::string_view section, std::string_view key,
                              std::string_view value);

  static std::vector<std::string> Sections(const std::string& path);
  static std::vector<std::string> Keys(const std::string& path, std::string_view section);

 private:
  static IniWriteResult WriteLocked(const std::string& path, std::string_view section, std::string_view key,
                                    std::string_view value, std::string& refused);
};

}  // namespace korv
