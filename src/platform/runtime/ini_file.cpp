#include "platform/runtime/ini_file.h"

#include "platform/runtime/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <mutex>

namespace korv {
namespace {

// The blanks the Windows profile functions trim around names and values.
constexpr std::string_view kBlanks = " \t\r\v\f";

bool IsBlank(char c) { return kBlanks.find(c) != std::string_view::npos; }

std::string_view Trim(std::string_view s) {
  const std::size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) {
    return {};
  }
  const std::size_t last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

bool IsQuoted(std::string_view s) { return s.size() >= 2 && IsQuote(s.front()) && s.front() == s.back(); }

std::string Fold(std::string_view name) {
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toCaseFolded().toStdString();
}

std::string PlatformLineEnding() {
#ifdef Q_OS_WIN
  return "\r\n";
#else
  return "\n";
#endif
}

std::string Decode(std::string_view raw, TextEncoding encoding) {
  return encoding == TextEncoding::Utf8 ? std::string(raw) : DecodeWindows1252(raw);
}

bool HasLineBreakOrNul(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// A name the file's encoding cannot hold would be written as '?' and never
// be found again, so every later write would add another copy.
// Text that is not UTF-8 is refused in any file: in a UTF-8 file it would
// make the whole file read as Windows-1252 next time.
bool Representable(std::string_view utf8, TextEncoding encoding) {
  return IsValidUtf8(utf8) &&
         (encoding == TextEncoding::Utf8 || DecodeWindows1252(EncodeWindows1252(utf8)) == utf8);
}

// The value as it must appear in the file to read back exactly as `value`.
std::string StoredValue(std::string_view value) {
  const bool needsQuotes =
      !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) || IsQuoted(value));
  if (needsQuotes) {
    return "\"" + std::string(value) + "\"";
  }
  return std::string(value);
}

// Every write is a read-modify-write of the whole file; one lock for all
// files keeps two threads from losing each other's entry.
std::mutex& WriteMutex() {
  static std::mutex mutex;
  return mutex;
}

// The file's bytes; nullopt when it is missing, unreadable or not a regular
// file. Never waits: a named pipe in the file's place is refused, and said,
// instead of holding the launcher at its open.
std::optional<std::string> ReadBytes(const QString& path) {
  FileRead read = ReadRegularFile(path.toStdString());
  if (read.outcome == FileRead::Outcome::Refused) ReportRefusedFile(path.toStdString(), read.problem);
  if (read.outcome != FileRead::Outcome::Read) return std::nullopt;
  return std::move(read.bytes);
}

}  // namespace

IniDocument::IniDocument() : lineEnding_(PlatformLineEnding()) {}

IniDocument IniDocument::Parse(std::string_view bytes) {
  IniDocument doc;
  std::string_view body = bytes;
  doc.hasBom_ = body.substr(0, kUtf8Bom.size()) == kUtf8Bom;
  if (doc.hasBom_) {
    body.remove_prefix(kUtf8Bom.size());
  }
  if (!IsValidUtf8(body)) {
    // Windows-1252 has no BOM: those bytes are text and stay in the first line.
    doc.encoding_ = TextEncoding::Windows1252;
    doc.hasBom_ = false;
    body = bytes;
  }

  bool endingKnown = false;
  std::size_t pos = 0;
  while (pos < body.size()) {
    const std::size_t newline = body.find('\n', pos);
    std::string_view content;
    std::string ending;
    if (newline == std::string_view::npos) {
      content = body.substr(pos);
      pos = body.size();
    } else {
      content = body.substr(pos, newline - pos);
      pos = newline + 1;
      ending = "\n";
      if (!content.empty() && content.back() == '\r') {
        content.remove_suffix(1);
        ending = "\r\n";
      }
      if (!endingKnown) {
        doc.lineEnding_ = ending;
        endingKnown = true;
      }
    }
    doc.lines_.push_back(ParseLine(std::string(content), std::move(ending), doc.encoding_));
  }
  return doc;
}

IniDocument::Line IniDocument::ParseLine(std::string raw, std::string ending, TextEncoding encoding) {
  Line line;
  line.raw = std::move(raw);
  line.ending = std::move(ending);

  const std::string_view text = Trim(line.raw);
  if (text.empty() || text.front() == ';') {
    return line;
  }
  if (text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close != std::string_view::npos) {
      line.kind = LineKind::Section;
      line.name = Decode(Trim(text.substr(1, close - 1)), encoding);
      line.foldedName = Fold(line.name);
      return line;
    }
  }
  // '=' and blanks are the same byte in both encodings, so offsets found in
  // the raw bytes hold for the decoded text too.
  const std::size_t equals = line.raw.find('=');
  if (equals == std::string::npos) {
    return line;
  }
  const std::string_view key = Trim(std::string_view(line.raw).substr(0, equals));
  if (key.empty()) {
    return line;
  }
  std::size_t valueStart = equals + 1;
  while (valueStart < line.raw.size() && IsBlank(line.raw[valueStart])) {
    ++valueStart;
  }
  std::string_view value = Trim(std::string_view(line.raw).substr(valueStart));
  if (IsQuoted(value)) {
    value = value.substr(1, value.size() - 2);
  }
  line.kind = LineKind::Entry;
  line.name = Decode(key, encoding);
  line.foldedName = Fold(line.name);
  line.value = Decode(value, encoding);
  line.valueStart = valueStart;
  return line;
}

std::optional<std::size_t> IniDocument::FindSection(std::string_view foldedSection) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == LineKind::Section && lines_[i].foldedName == foldedSection) {
      return i;
    }
  }
  return std::nullopt;
}

std::size_t IniDocument::SectionEnd(std::size_t sectionLine) const {
  std::size_t i = sectionLine + 1;
  while (i < lines_.size() && lines_[i].kind != LineKind::Section) {
    ++i;
  }
  return i;
}

std::optional<std::string> IniDocument::Value(std::string_view section, std::string_view key) const {
  const std::optional<std::size_t> start = FindSection(Fold(Trim(section)));
  if (!start) {
    return std::nullopt;
  }
  const std::string foldedKey = Fold(Trim(key));
  const std::size_t end = SectionEnd(*start);
  for (std::size_t i = *start + 1; i < end; ++i) {
    if (lines_[i].kind == LineKind::Entry && lines_[i].foldedName == foldedKey) {
      return lines_[i].value;
    }
  }
  return std::nullopt;
}

std::vector<std::string> IniDocument::Sections() const {
  std::vector<std::string> names;
  std::vector<std::string> seen;
  for (const Line& line : lines_) {
    if (line.kind == LineKind::Section &&
        std::find(seen.begin(), seen.end(), line.foldedName) == seen.end()) {
      seen.push_back(line.foldedName);
      names.push_back(line.name);
    }
  }
  return names;
}

std::vector<std::string> IniDocument::Keys(std::string_view section) const {
  std::vector<std::string> names;
  const std::optional<std::size_t> start = FindSection(Fold(Trim(section)));
  if (!start) {
    return names;
  }
  std::vector<std::string> seen;
  const std::size_t end = SectionEnd(*start);
  for (std::size_t i = *start + 1; i < end; ++i) {
    const Line& line = lines_[i];
    if (line.kind == LineKind::Entry && std::find(seen.begin(), seen.end(), line.foldedName) == seen.end()) {
      seen.push_back(line.foldedName);
      names.push_back(line.name);
    }
  }
  return names;
}

IniWriteResult IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  if (section.empty() || section.find(']') != std::string_view::npos || HasLineBreakOrNul(section) ||
      !Representable(section, encoding_)) {
    return IniWriteResult::InvalidName;
  }
  if (key.empty() || key.find('=') != std::string_view::npos || key.front() == ';' || key.front() == '[' ||
      HasLineBreakOrNul(key) || !Representable(key, encoding_)) {
    return IniWriteResult::InvalidName;
  }
  // A character the file's encoding lacks is written as '?', as Windows
  // does; text that is not UTF-8 would spoil a UTF-8 file and is refused.
  if (HasLineBreakOrNul(value) || !IsValidUtf8(value)) {
    return IniWriteResult::InvalidValue;
  }

  Apply(section, key, value);
  if (WouldReadAsUtf8()) {
    // The change took out the last bytes that are not UTF-8, and the file
    // would read as UTF-8 next time, turning its other Windows-1252 text into
    // something else. It becomes a UTF-8 file, each text as it read, and the
    // change is made again in UTF-8, so the new value is kept whole rather
    // than with '?' for what Windows-1252 lacks.
    *this = Parse(DecodeWindows1252(Bytes()));
    Apply(section, key, value);
  }
  return IniWriteResult::Ok;
}

void IniDocument::Apply(std::string_view section, std::string_view key, std::string_view value) {
  const std::string stored = StoredValue(value);
  const std::string foldedKey = Fold(key);
  const std::optional<std::size_t> start = FindSection(Fold(section));
  if (!start) {
    InsertLine(lines_.size(), "[" + std::string(section) + "]");
    InsertLine(lines_.size(), std::string(key) + "=" + stored);
    return;
  }

  const std::size_t end = SectionEnd(*start);
  std::size_t insertAt = *start + 1;
  for (std::size_t i = *start + 1; i < end; ++i) {
    Line& line = lines_[i];
    if (line.kind != LineKind::Entry) {
      continue;
    }
    if (line.foldedName == foldedKey) {
      // Parsed again, so the value in memory is what the file now says ('?'
      // for a character Windows-1252 lacks).
      line = ParseLine(line.raw.substr(0, line.valueStart) + EncodeText(stored, encoding_),
                       std::move(line.ending), encoding_);
      return;
    }
    insertAt = i + 1;
  }
  InsertLine(insertAt, std::string(key) + "=" + stored);
}

bool IniDocument::WouldReadAsUtf8() const {
  if (encoding_ != TextEncoding::Windows1252) return false;
  const std::string bytes = Bytes();
  const bool ascii =
      std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return !ascii && IsValidUtf8(bytes);
}

void IniDocument::InsertLine(std::size_t index, std::string utf8Text) {
  std::string ending = lineEnding_;
  // A file whose last line has no line ending keeps that shape: the old last
  // line gets one and the new last line goes without.
  if (index > 0 && index == lines_.size() && lines_[index - 1].ending.empty()) {
    lines_[index - 1].ending = lineEnding_;
    ending.clear();
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index),
                ParseLine(EncodeText(utf8Text, encoding_), std::move(ending), encoding_));
}

std::string IniDocument::Bytes() const {
  std::string out;
  if (hasBom_) {
    out += kUtf8Bom;
  }
  for (const Line& line : lines_) {
    out += line.raw;
    out += line.ending;
  }
  return out;
}

std::optional<IniDocument> IniFile::Load(const std::string& path) {
  const std::optional<std::string> bytes = ReadBytes(QString::fromStdString(path));
  if (!bytes) {
    return std::nullopt;
  }
  return IniDocument::Parse(*bytes);
}

std::string IniFile::Read(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view defaultValue) {
  const std::optional<IniDocument> doc = Load(path);
  if (doc) {
    if (std::optional<std::string> value = doc->Value(section, key)) {
      return *std::move(value);
    }
  }
  return std::string(defaultValue);
}

IniWriteResult IniFile::Write(const std::string& path, std::string_view section, std::string_view key,
                              std::string_view value) {
  std::string refused;
  const IniWriteResult result = WriteLocked(path, section, key, value, refused);
  // Said once the lock is free: the message waits for the person.
  if (!refused.empty()) ReportRefusedFile(path, refused);
  return result;
}

IniWriteResult IniFile::WriteLocked(const std::string& path, std::string_view section, std::string_view key,
                                    std::string_view value, std::string& refused) {
  const QString qpath = QString::fromStdString(path);
  const std::lock_guard<std::mutex> lock(WriteMutex());

  if (!QFileInfo(qpath).dir().exists()) {
    return IniWriteResult::FolderMissing;
  }
  if (std::string problem = NotARegularFile(path); !problem.empty()) {
    refused = std::move(problem);
    return IniWriteResult::NotAFile;
  }
  IniDocument doc;
  std::string before;
  if (QFileInfo::exists(qpath)) {
    std::optional<std::string> bytes = ReadBytes(qpath);
    if (!bytes) {
      return IniWriteResult::ReadFailed;
    }
    before = *std::move(bytes);
    doc = IniDocument::Parse(before);
  }
  const IniWriteResult result = doc.Set(section, key, value);
  if (result != IniWriteResult::Ok) {
    return result;
  }
  const std::string after = doc.Bytes();
  if (after == before && QFileInfo::exists(qpath)) {
    return IniWriteResult::Ok;
  }

  QSaveFile file(qpath);
  if (!file.open(QIODevice::WriteOnly)) {
    return IniWriteResult::WriteFailed;
  }
  const auto size = static_cast<qint64>(after.size());
  if (file.write(after.data(), size) != size || !file.commit()) {
    return IniWriteResult::WriteFailed;
  }
  return IniWriteResult::Ok;
}

std::vector<std::string> IniFile::Sections(const std::string& path) {
  const std::optional<IniDocument> doc = Load(path);
  return doc ? doc->Sections() : std::vector<std::string>{};
}

std::vector<std::string> IniFile::Keys(const std::string& path, std::string_view section) {
  const std::optional<IniDocument> doc = Load(path);
  return doc ? doc->Keys(section) : std::vector<std::string>{};
}

}  // namespace korv
