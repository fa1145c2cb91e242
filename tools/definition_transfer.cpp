/*
 * Moves the menu definitions between an installation and files an administrator can edit, as a
 * folder of CSV tables or one JSON file. Both directions meet in a DefinitionSet: export reads one
 * from the installation and turns it into text, import parses files into one, and CheckFields
 * applies the same rules to either format. Import then replaces the stored records inside a write
 * transaction, reads the result back and checks the menu it would give. It commits only when no
 * problem breaks that menu and the run is not a dry run. System files are written after the
 * commit, because the transaction does not cover them.
 */
#include "tools/definition_transfer.h"

#include <charconv>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QString>
#include <QTemporaryDir>

#include "menu/menu_paths.h"
#include "modules/qddf/file.h"
#include "modules/qddf/records.h"
#include "modules/qddf/result.h"
#include "platform/core/text.h"
#include "tools/check_command.h"
#include "tools/csv_table.h"
#include "tools/definition_set.h"
#include "tools/installation_layout.h"
#include "tools/launcher_session.h"

namespace korvadmin {
namespace fs = std::filesystem;
namespace {

// Export and import share these names, so changing one means that folders exported earlier no
// longer load.
constexpr const char* kMenuFile = "menu.csv";
constexpr const char* kSwitchFile = "menu_switches.csv";
constexpr const char* kListFile = "toolbars.csv";
constexpr const char* kExternalFile = "external_programs.csv";
// Serves in three places: the subfolder of a CSV export, the folder below the data path, and the
// staged copy that import checks.
constexpr const char* kSystemFolder = "system";
constexpr const char* kJsonFormat = "korvalin definitions";
// ReadJson accepts exactly this version. Its refusal text spells the number out separately, so the
// two have to change together.
constexpr int kJsonVersion = 1;

// The order here must match the order of the values MakeCsv passes to CsvLine, since header and
// row are matched by position alone. ReadCsv also hands this list to CsvTable::Load, but then
// fetches each value by name.
const std::vector<std::string_view> kMenuColumns = {"progid", "parent",  "type",    "pos",  "name",
                                                    "module", "proc",    "func",    "icon", "sysmask",
                                                    "hidden", "toolbar", "defsetup"};
// Exported after kMenuColumns but not named to Load on import. ReadCsv still reads them, and
// CheckFields fills in an empty one: sortdesc from progid, iconno 0, basic 1, personal 0.
const std::vector<std::string_view> kMenuExtraColumns = {"sortdesc", "iconno", "basic", "personal"};
const std::vector<std::string_view> kSwitchColumns = {"progid", "value"};
const std::vector<std::string_view> kListColumns = {"user_id", "type", "slot", "progid"};
const std::vector<std::string_view> kExternalColumns = {"user_id", "seq", "name", "icon", "target"};

// ---- Writing -------------------------------------------------------------

std::string CsvField(std::string_view text) {
  // A comma, quote or line break would split the field or the row, so such a text is quoted. A
  // leading # is quoted as well, because # opens the comment lines these files carry.
  const bool quote =
      text.find_first_of(",\"\r\n") != std::string_view::npos || (!text.empty() && text.front() == '#');
  if (!quote) return std::string(text);
  std::string out = "\"";
  // Inside quotes a quote is written twice: 5" disk becomes "5"" disk".
  for (const char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

// The flag marks the first field because the text so far cannot: with an empty first field, {"",
// "A"} has to give ",A", and a test for an empty line would drop that comma.
std::string CsvLine(std::initializer_list<std::string> fields) {
  std::string line;
  bool first = true;
  for (const std::string& field : fields) {
    if (!first) line += ',';
    line += CsvField(field);
    first = false;
  }
  return line + "\n";
}

// Column names go out unquoted, so they must not hold commas or quotes. None is empty, which is
// why testing for an empty line is enough here to place the commas.
std::string CsvHeader(const std::vector<std::string_view>& columns,
                      const std::vector<std::string_view>& extra = {}) {
  std::string line;
  for (const auto* list : {&columns, &extra}) {
    for (std::string_view column : *list) {
      if (!line.empty()) line += ',';
      line += column;
    }
  }
  return line + "\n";
}

// A stored mask that is blank shows the definition for no system; the seed
// format reads a blank mask as all ten, so it is written as "0".
std::string MaskText(const std::string& mask) { return mask.empty() ? "0" : mask; }

// The full text of each CSV file, built in memory before the first of them is written.
struct CsvTexts {
  std::string menu, switches, lists, externals;
};

// Rows keep the order of the set. Each text begins with a # line for the reader, followed by the
// header that names the columns.
CsvTexts MakeCsv(const DefinitionSet& set) {
  CsvTexts csv;
  csv.menu = "# Menu definitions (SYSCONF, type SM1), exported by korvadmin; see data/demo/README.md.\n" +
             CsvHeader(kMenuColumns, kMenuExtraColumns);
  for (const MenuEntry& e : set.menu) {
    csv.menu +=
        CsvLine({e.progid, e.parent, std::to_string(e.type), std::to_string(e.pos), e.name, e.module,
                 std::to_string(e.proc), std::to_string(e.func), e.icon, MaskText(e.sysmask),
                 std::to_string(e.hidden), e.toolbar, e.defsetup, e.sortdesc, e.iconno, e.basic, e.personal});
  }
  csv.switches = "# Menu switches (TPL): value 0 switches a menu item off.\n" + CsvHeader(kSwitchColumns);
  for (const MenuSwitch& s : set.switches) csv.switches += CsvLine({s.progid, s.value});
  csv.lists = "# Toolbar (KV2) and shortcut (KV3) listSlots, 1 to 60.\n" + CsvHeader(kListColumns);
  for (const ListSlot& s : set.listSlots)
    csv.lists += CsvLine({s.userId, s.type, std::to_string(s.slot), s.progid});
  csv.externals = std::string("# External programs (KV4); ") + kInstallationMark +
                  " stands for the installation folder.\n" + CsvHeader(kExternalColumns);
  for (const ExternalEntry& e : set.externals) {
    csv.externals += CsvLine({e.userId, std::to_string(e.seq), e.name, e.icon, e.target});
  }
  return csv;
}

// Decoding puts replacement characters in place of invalid sequences, so encoding again gives the
// same bytes only when nothing was lost. Anything that does not survive the round trip goes into
// the JSON as base64.
bool IsUtf8(const std::string& bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toUtf8().toStdString() ==
         bytes;
}

// Builds the JSON by hand rather than through QJsonObject, which would not keep this key order.
// Each record stands on a line of its own, so a line number in a message points at exactly one
// record.
std::string MakeJson(const DefinitionSet& set) {
  std::string out =
      "{\n  \"format\": " + JsonString(kJsonFormat) + ",\n  \"version\": " + std::to_string(kJsonVersion);
  // Each array can start with a comma because format and version always come before it. An empty
  // list is written as [] on the same line; otherwise each record gets its own indented line.
  const auto array = [&out](const char* name, std::size_t count, const auto& line) {
    out += ",\n  \"" + std::string(name) + "\": [";
    for (std::size_t i = 0; i < count; ++i) out += (i == 0 ? "\n    " : ",\n    ") + line(i);
    out += count == 0 ? "]" : "\n  ]";
  };
  // The key goes in as it is, so it must be a plain literal. The value passes through JsonString,
  // as it may hold quotes, backslashes or line breaks.
  const auto text = [](const char* key, const std::string& value) {
    return "\"" + std::string(key) + "\": " + JsonString(value);
  };
  const auto number = [](const char* key, std::int64_t value) {
    return "\"" + std::string(key) + "\": " + std::to_string(value);
  };
  array("menu", set.menu.size(), [&](std::size_t i) {
    const MenuEntry& e = set.menu[i];
    return "{" + text("progid", e.progid) + ", " + text("parent", e.parent) + ", " + number("type", e.type) +
           ", " + number("pos", e.pos) + ", " + text("name", e.name) + ", " + text("module", e.module) +
           ", " + number("proc", e.proc) + ", " + number("func", e.func) + ", " + text("icon", e.icon) +
           ", " + text("sysmask", MaskText(e.sysmask)) + ", " + number("hidden", e.hidden) + ", " +
           text("toolbar", e.toolbar) + ", " + text("defsetup", e.defsetup) + ", " +
           text("sortdesc", e.sortdesc) + ", " + text("iconno", e.iconno) + ", " + text("basic", e.basic) +
           ", " + text("personal", e.personal) + "}";
  });
  array("menu_switches", set.switches.size(), [&](std::size_t i) {
    return "{" + text("progid", set.switches[i].progid) + ", " + text("value", set.switches[i].value) + "}";
  });
  array("toolbars", set.listSlots.size(), [&](std::size_t i) {
    const ListSlot& s = set.listSlots[i];
    return "{" + text("user_id", s.userId) + ", " + text("type", s.type) + ", " + number("slot", s.slot) +
           ", " + text("progid", s.progid) + "}";
  });
  array("external_programs", set.externals.size(), [&](std::size_t i) {
    const ExternalEntry& e = set.externals[i];
    return "{" + text("user_id", e.userId) + ", " + number("seq", e.seq) + ", " + text("name", e.name) +
           ", " + text("icon", e.icon) + ", " + text("target", e.target) + "}";
  });
  array("system_files", set.systemFiles.size(), [&](std::size_t i) {
    const SystemFile& f = set.systemFiles[i];
    // A record carries either "text" or "base64", never both, and ReadJson tells the two apart by
    // whether "base64" is present. Readable files thus stay editable, while others keep their
    // exact bytes.
    if (IsUtf8(f.bytes)) return "{" + text("name", f.name) + ", " + text("text", f.bytes) + "}";
    const QByteArray bytes(f.bytes.data(), static_cast<qsizetype>(f.bytes.size()));
    return "{" + text("name", f.name) + ", " + text("base64", bytes.toBase64().toStdString()) + "}";
  });
  return out + "\n}\n";
}

// QSaveFile writes to a temporary file and puts it in place on commit, so a failed write leaves an
// existing file as it was. A short write counts as a failure too.
Outcome WriteWhole(const fs::path& path, const std::string& bytes) {
  QSaveFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
      !file.commit()) {
    return Outcome::Fail(ExitStatus::Failed,
                         "cannot write " + path.string() + ": " + file.errorString().toStdString());
  }
  return Outcome::Success();
}

// Binary mode keeps line ends as stored, which matters because system files are compared byte for
// byte. An empty file is a success with empty text; a file that cannot be opened sets `ok` to
// false.
std::string ReadWhole(const fs::path& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  ok = static_cast<bool>(in) || in.eof();
  return bytes.str();
}

// ---- Reading -------------------------------------------------------------

// Collects the first mistake of a file, with its place.
struct Mistakes {
  // First means first noted, not first in the file. The readers note number mistakes while reading
  // and CheckFields runs afterwards, so a bad pos in row 9 is reported ahead of an overlong name
  // in row 2.
  std::string first;
  void Note(const Source& where, const std::string& why) {
    if (first.empty()) first = where.Text() + ": " + why;
  }
  bool Any() const { return !first.empty(); }
};

// The whole text must be used up: "12 " gives 12 and "-3" gives -3, while "12a", "+5", " 5" and a
// value beyond 64 bits give nothing.
std::optional<std::int64_t> WholeNumber(std::string_view text) {
  text = korv::ClipRight(text);
  std::int64_t value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || failure != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A whole number from `low` to `high`; `fallback` for an empty field.
std::int64_t Number(const Source& where, std::string_view column, const std::string& text, std::int64_t low,
                    std::int64_t high, Mistakes& mistakes, std::int64_t fallback = 0) {
  // An empty field is no mistake here. Where a value is required, the fallback has to fail a later
  // check: an empty slot becomes 0, which CheckFields refuses as outside 1 to 60.
  if (korv::ClipRight(text).empty()) return fallback;
  const auto value = WholeNumber(text);
  if (!value || *value < low || *value > high) {
    mistakes.Note(where, std::string(column) + " \"" + text + "\" is not a whole number from " +
                             std::to_string(low) + " to " + std::to_string(high));
    // Reading goes on with the fallback so that the caller needs no error path. The noted mistake
    // already ensures that the import is refused.
    return fallback;
  }
  return *value;
}

// Only checks and never shortens, so an overlong text refuses the import instead of being stored
// cut off. The limit is compared with size(), which counts bytes.
void Width(const Source& where, std::string_view column, const std::string& text, std::size_t width,
           Mistakes& mistakes, Empty empty = Empty::Allowed) {
  if (empty == Empty::Refused && text.empty())
    mistakes.Note(where, std::string(column) + " may not be empty");
  if (text.size() > width) {
    mistakes.Note(where, std::string(column) + " is longer than " + std::to_string(width) + " characters");
  }
}

// Decimal is the type of the record field the value is meant for, so what fits follows the
// record's own declaration. The text is returned as it was given, not normalized: an accepted
// "1.0" stays "1.0".
template <typename Decimal>
std::string DecimalField(const Source& where, std::string_view column, std::string text,
                         const std::string& fallback, Mistakes& mistakes) {
  text = std::string(korv::ClipRight(text));
  if (text.empty()) return fallback;
  if (!Decimal::FromText(text).ok()) {
    mistakes.Note(where, std::string(column) + " \"" + text + "\" is not a number that fits the field");
    return fallback;
  }
  return text;
}

// Checks what every form of the file must hold; the first mistake wins.
void CheckFields(DefinitionSet& set, Mistakes& mistakes) {
  using Sysconf = qddf::SYSCONF_RECORD;
  // The entries are changed as well as checked: defaults replace empty fields here, so later steps
  // can rely on them being filled.
  for (MenuEntry& e : set.menu) {
    Width(e.source, "progid", e.progid, 40, mistakes, Empty::Refused);
    // SourceIndex finds menu entries by sortdesc, so the default must be set before the index is
    // built.
    if (e.sortdesc.empty()) e.sortdesc = e.progid;
    Width(e.source, "sortdesc", e.sortdesc, 40, mistakes);
    Width(e.source, "parent", e.parent, 20, mistakes);
    Width(e.source, "name", e.name, 255, mistakes);
    Width(e.source, "module", e.module, 20, mistakes);
    Width(e.source, "icon", e.icon, 40, mistakes);
    // An empty mask in a file means all ten systems. Export therefore writes "0" for a stored
    // blank one, which passes through here unchanged.
    if (e.sysmask.empty()) e.sysmask = "1111111111";
    Width(e.source, "sysmask", e.sysmask, 40, mistakes);
    if (e.sysmask.find_first_not_of("01") != std::string::npos)
      mistakes.Note(e.source, "sysmask holds only 0 and 1");
    e.toolbar = DecimalField<decltype(Sysconf::TOOLBAR)>(e.source, "toolbar", e.toolbar, "0", mistakes);
    e.defsetup = DecimalField<decltype(Sysconf::DEFSETUP)>(e.source, "defsetup", e.defsetup, "0", mistakes);
    e.iconno = DecimalField<decltype(Sysconf::ICONNO)>(e.source, "iconno", e.iconno, "0", mistakes);
    e.basic = DecimalField<decltype(Sysconf::KV_BASIC)>(e.source, "basic", e.basic, "1", mistakes);
    e.personal =
        DecimalField<decltype(Sysconf::KV_PERSONAL)>(e.source, "personal", e.personal, "0", mistakes);
  }
  for (MenuSwitch& s : set.switches) {
    Width(s.source, "progid", s.progid, kListSlotWidth, mistakes, Empty::Refused);
    // An empty value becomes "0", which switches the item off, although a MenuSwitch made in code
    // starts with "1".
    s.value = DecimalField<decltype(qddf::SYSDEF_RECORD::VALUE)>(s.source, "value", s.value, "0", mistakes);
  }
  // A progid may have one switch row only; SourceIndex relies on this, as its map holds a single
  // place for each progid.
  std::set<std::string> switches;
  for (const MenuSwitch& s : set.switches) {
    if (!switches.insert(s.progid).second) mistakes.Note(s.source, "a second switch row for " + s.progid);
  }
  // User, list type and slot together identify a place. Slot 5 may thus appear in both KV2 and KV3
  // of one user, but not twice in KV2.
  std::set<std::tuple<std::string, std::string, int>> taken;
  for (const ListSlot& s : set.listSlots) {
    if (std::string problem = UserIdProblem(s.userId); !problem.empty()) mistakes.Note(s.source, problem);
    if (s.type != "KV2" && s.type != "KV3")
      mistakes.Note(s.source, "type is KV2 (toolbar) or KV3 (shortcuts)");
    if (s.slot < 1 || s.slot > kListSlots) mistakes.Note(s.source, "slot is a whole number from 1 to 60");
    Width(s.source, "progid", s.progid, kListSlotWidth, mistakes, Empty::Refused);
    if (!taken.insert({s.userId, s.type, s.slot}).second) {
      mistakes.Note(s.source, "slot " + std::to_string(s.slot) + " is given twice");
    }
  }
  // Repeated rows are not refused here. Several programs of one user are told apart by their
  // position when SourceIndex looks them up.
  for (const ExternalEntry& e : set.externals) {
    if (std::string problem = UserIdProblem(e.userId); !problem.empty()) mistakes.Note(e.source, problem);
    Width(e.source, "name", e.name, 40, mistakes);
    Width(e.source, "icon", e.icon, 255, mistakes);
    Width(e.source, "target", e.target, 1000, mistakes, Empty::Refused);
  }
  std::set<std::string> names;
  for (const SystemFile& f : set.systemFiles) {
    // The name is later appended to the system folder's path, so it must not contain a path of its
    // own. This check has to come before any of these files is written, staging included.
    if (!menu::IsPlainFileName(f.name))
      mistakes.Note(f.source, "not a plain file name for the system folder");
    if (!names.insert(f.name).second) mistakes.Note(f.source, "a second file of this name");
  }
}

// For faults in the imported material, which get their own exit status. Trouble with the database
// or with writing files uses ExitStatus::Failed instead.
Outcome Refuse(const std::string& why) {
  return Outcome::Fail(ExitStatus::DefinitionsRefused, "import refused: " + why);
}

// All four tables must load, and the first that fails ends the reading at once, ahead of any
// mistake noted so far. Mistakes in single fields are collected instead and decided at the end.
// `set` may be partly filled on failure.
Outcome ReadCsv(const fs::path& folder, DefinitionSet& set) {
  Mistakes mistakes;
  std::string error;
  const auto load = [&](const char* name, const std::vector<std::string_view>& columns) {
    return CsvTable::Load(folder / name, columns, error);
  };
  const auto where = [&](const CsvTable& table, const CsvTable::Record& record) {
    return Source{(folder / table.FileName()).filename().string(), record.line};
  };
  const auto menu = load(kMenuFile, kMenuColumns);
  if (!menu) return Refuse(error);
  for (const auto& r : menu->Records()) {
    // The set keeps texts without trailing blanks, so each value is clipped as it comes in.
    const auto field = [&](std::string_view column) {
      return std::string(korv::ClipRight(menu->Field(r, column)));
    };
    MenuEntry e;
    e.source = where(*menu, r);
    e.progid = field("progid");
    e.parent = field("parent");
    // The limits here and for the numbers below are repeated in ReadJson; keep both in step, or a
    // definition could be accepted in one format and refused in the other.
    e.type = Number(e.source, "type", field("type"), 0, 255, mistakes);
    e.pos = Number(e.source, "pos", field("pos"), INT32_MIN, INT32_MAX, mistakes);
    e.name = field("name");
    e.module = field("module");
    e.proc = Number(e.source, "proc", field("proc"), INT32_MIN, INT32_MAX, mistakes);
    e.func = Number(e.source, "func", field("func"), INT32_MIN, INT32_MAX, mistakes);
    e.icon = field("icon");
    e.sysmask = field("sysmask");
    e.hidden = Number(e.source, "hidden", field("hidden"), INT16_MIN, INT16_MAX, mistakes);
    e.toolbar = field("toolbar");
    e.defsetup = field("defsetup");
    e.sortdesc = field("sortdesc");
    e.iconno = field("iconno");
    e.basic = field("basic");
    e.personal = field("personal");
    set.menu.push_back(std::move(e));
  }
  const auto switches = load(kSwitchFile, kSwitchColumns);
  if (!switches) return Refuse(error);
  for (const auto& r : switches->Records()) {
    set.switches.push_back({std::string(korv::ClipRight(switches->Field(r, "progid"))),
                            std::string(korv::ClipRight(switches->Field(r, "value"))), where(*switches, r)});
  }
  const auto lists = load(kListFile, kListColumns);
  if (!lists) return Refuse(error);
  for (const auto& r : lists->Records()) {
    ListSlot s;
    s.source = where(*lists, r);
    s.userId = std::string(korv::ClipRight(lists->Field(r, "user_id")));
    s.type = std::string(korv::ClipRight(lists->Field(r, "type")));
    // Number bounds what is written in the field, so the cast to int cannot lose anything. An
    // empty field gives 0 and is caught in CheckFields.
    s.slot = static_cast<int>(Number(s.source, "slot", lists->Field(r, "slot"), 1, kListSlots, mistakes));
    s.progid = std::string(korv::ClipRight(lists->Field(r, "progid")));
    set.listSlots.push_back(std::move(s));
  }
  const auto externals = load(kExternalFile, kExternalColumns);
  if (!externals) return Refuse(error);
  for (const auto& r : externals->Records()) {
    ExternalEntry e;
    e.source = where(*externals, r);
    e.userId = std::string(korv::ClipRight(externals->Field(r, "user_id")));
    e.seq = Number(e.source, "seq", externals->Field(r, "seq"), INT16_MIN, INT16_MAX, mistakes);
    e.name = std::string(korv::ClipRight(externals->Field(r, "name")));
    e.icon = std::string(korv::ClipRight(externals->Field(r, "icon")));
    e.target = std::string(korv::ClipRight(externals->Field(r, "target")));
    set.externals.push_back(std::move(e));
  }
  std::error_code fsError;
  // The system folder is optional. Without it the set has no system files, and import leaves those
  // of the installation alone.
  if (fs::is_directory(folder / kSystemFolder, fsError)) {
    for (const auto& entry : fs::directory_iterator(folder / kSystemFolder, fsError)) {
      if (!entry.is_regular_file()) continue;
      bool ok = false;
      std::string bytes = ReadWhole(entry.path(), ok);
      if (!ok) return Refuse("cannot read " + entry.path().string());
      const std::string name = entry.path().filename().string();
      set.systemFiles.push_back({name, std::move(bytes), {std::string(kSystemFolder) + "/" + name, 0}});
    }
    // Directory iteration has no fixed order; sorting makes messages and changes come out the same
    // on each run.
    std::sort(set.systemFiles.begin(), set.systemFiles.end(),
              [](const SystemFile& a, const SystemFile& b) { return a.name < b.name; });
  }
  CheckFields(set, mistakes);
  return mistakes.Any() ? Refuse(mistakes.first) : Outcome::Success();
}

// The line each record of the JSON file's arrays starts on: records[name][i].
std::map<std::string, std::vector<std::size_t>> RecordLines(std::string_view text) {
  std::map<std::string, std::vector<std::size_t>> lines;
  std::size_t line = 1;
  int depth = 0;
  std::string lastKey, currentArray;
  bool inString = false;
  std::string stringText;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') ++line;
    // Brackets inside a string must not change the depth, so strings are consumed here, before the
    // structural characters are looked at.
    if (inString) {
      if (c == '\\') {
        // Skips the character after a backslash, so that an escaped quote does not end the string.
        ++i;
      } else if (c == '"') {
        inString = false;
        // At depth 1 string values such as that of "format" land here too. That does no harm,
        // because the string right before an array's bracket is its key.
        if (depth == 1) lastKey = stringText;
      } else {
        stringText += c;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
      stringText.clear();
    } else if (c == '{' || c == '[') {
      ++depth;
      // The root object is depth 1, its arrays are depth 2 and their records depth 3. Anything
      // nested deeper inside a record is not counted as a record.
      if (c == '[' && depth == 2) currentArray = lastKey;
      if (c == '{' && depth == 3) lines[currentArray].push_back(line);
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return lines;
}

// Fills the same set as ReadCsv and ends in the same CheckFields. Syntax errors and a wrong format
// or version are refused at once; mistakes in records are collected.
Outcome ReadJson(const fs::path& file, DefinitionSet& set) {
  bool ok = false;
  const std::string text = ReadWhole(file, ok);
  if (!ok) return Refuse("cannot read " + file.string());
  const std::string name = file.filename().string();
  QJsonParseError parseError;
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())), &parseError);
  if (document.isNull()) {
    const std::size_t line =
        1 +
        static_cast<std::size_t>(std::count(
            text.begin(),
            text.begin() + std::min<std::size_t>(static_cast<std::size_t>(parseError.offset), text.size()),
            '\n'));
    return Refuse(name + ", line " + std::to_string(line) + ": " + parseError.errorString().toStdString());
  }
  // If the root is an array, object() gives an empty object. It then has no format and is refused
  // below like any other foreign file.
  const QJsonObject root = document.object();
  if (root.value("format").toString().toStdString() != kJsonFormat ||
      root.value("version").toInt() != kJsonVersion) {
    return Refuse(name + ": not a file of korvadmin's definitions (format \"" + kJsonFormat +
                  "\", version 1)");
  }
  const auto lines = RecordLines(text);
  Mistakes mistakes;
  const auto each = [&](const char* array, const auto& take) {
    // An array left out of the file reads as an empty one, so the set then holds no records of
    // that kind, just as with an empty list.
    const QJsonArray records = root.value(array).toArray();
    const auto found = lines.find(array);
    for (qsizetype i = 0; i < records.size(); ++i) {
      const std::size_t line =
          found != lines.end() && static_cast<std::size_t>(i) < found->second.size() ? found->second[i] : 0;
      const Source source{name, line};
      if (!records[i].isObject()) {
        mistakes.Note(source, std::string("a record of ") + array + " is not an object");
        continue;
      }
      take(records[i].toObject(), source);
    }
  };
  // Decimal fields are JSON strings, as MakeJson writes them. A missing key or a value of another
  // type gives an empty text, for which CheckFields then applies its default or refusal.
  const auto str = [](const QJsonObject& o, const char* key) {
    return std::string(korv::ClipRight(o.value(key).toString().toStdString()));
  };
  const auto num = [&](const QJsonObject& o, const char* key, const Source& source, std::int64_t low,
                       std::int64_t high) {
    const QJsonValue value = o.value(key);
    // A missing key counts as 0, like an empty CSV field. A key that is present must be a number:
    // null and "3" are refused, and so is 2.5, since it changes when cut to 2, while 3.0 passes.
    if (value.isUndefined()) return std::int64_t{0};
    const double number = value.toDouble(0.5);
    if (!value.isDouble() || number != static_cast<double>(static_cast<std::int64_t>(number)) ||
        number < low || number > high) {
      mistakes.Note(source, std::string(key) + " is not a whole number from " + std::to_string(low) + " to " +
                                std::to_string(high));
      return std::int64_t{0};
    }
    return static_cast<std::int64_t>(number);
  };
  each("menu", [&](const QJsonObject& o, const Source& source) {
    MenuEntry e;
    e.source = source;
    e.progid = str(o, "progid");
    e.parent = str(o, "parent");
    e.type = num(o, "type", source, 0, 255);
    e.pos = num(o, "pos", source, INT32_MIN, INT32_MAX);
    e.name = str(o, "name");
    e.module = str(o, "module");
    e.proc = num(o, "proc", source, INT32_MIN, INT32_MAX);
    e.func = num(o, "func", source, INT32_MIN, INT32_MAX);
    e.icon = str(o, "icon");
    e.sysmask = str(o, "sysmask");
    e.hidden = num(o, "hidden", source, INT16_MIN, INT16_MAX);
    e.toolbar = str(o, "toolbar");
    e.defsetup = str(o, "defsetup");
    e.sortdesc = str(o, "sortdesc");
    e.iconno = str(o, "iconno");
    e.basic = str(o, "basic");
    e.personal = str(o, "personal");
    set.menu.push_back(std::move(e));
  });
  each("menu_switches", [&](const QJsonObject& o, const Source& source) {
    set.switches.push_back({str(o, "progid"), str(o, "value"), source});
  });
  each("toolbars", [&](const QJsonObject& o, const Source& source) {
    set.listSlots.push_back({str(o, "user_id"), str(o, "type"),
                             static_cast<int>(num(o, "slot", source, 1, kListSlots)), str(o, "progid"),
                             source});
  });
  each("external_programs", [&](const QJsonObject& o, const Source& source) {
    ExternalEntry e;
    e.source = source;
    e.userId = str(o, "user_id");
    e.seq = num(o, "seq", source, INT16_MIN, INT16_MAX);
    e.name = str(o, "name");
    e.icon = str(o, "icon");
    e.target = str(o, "target");
    set.externals.push_back(std::move(e));
  });
  each("system_files", [&](const QJsonObject& o, const Source& source) {
    SystemFile f;
    f.source = source;
    // The file name is not clipped like other texts; it has to match the stored name exactly.
    f.name = o.value("name").toString().toStdString();
    if (o.contains("base64")) {
      f.bytes = QByteArray::fromBase64(o.value("base64").toString().toLatin1()).toStdString();
    } else {
      f.bytes = o.value("text").toString().toStdString();
    }
    set.systemFiles.push_back(std::move(f));
  });
  CheckFields(set, mistakes);
  return mistakes.Any() ? Refuse(mistakes.first) : Outcome::Success();
}

// The line of `key` in section "Menu" or "Language" of an INI file's bytes; 0 when not found.
std::size_t KeyLine(const std::string& bytes, const std::string& key) {
  // Takes the first line whose text before the equals sign is the key, ignoring blanks around it
  // and upper or lower case. For the key Color, "  COLOR = 3" matches.
  std::istringstream in(bytes);
  std::string line;
  for (std::size_t number = 1; std::getline(in, line); ++number) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string name = line.substr(0, equals);
    name.erase(0, name.find_first_not_of(" \t"));
    name = std::string(korv::ClipRight(name));
    if (korv::AsciiLower(name) == korv::AsciiLower(key)) return number;
  }
  return 0;
}

// Where in the imported files the definitions problems can be about stand,
// found by what a problem names of them.
class SourceIndex {
 public:
  // Entries sharing a sortdesc are numbered from 0 in the order of the set: two with "0010" get
  // the keys ("0010", 0) and ("0010", 1). External programs are numbered the same way within each
  // user. A problem's number has to count likewise to find its place.
  explicit SourceIndex(const DefinitionSet& wanted) : wanted_(wanted) {
    std::map<std::string, std::size_t> seen;
    for (const MenuEntry& e : wanted.menu)
      menu_.emplace(std::pair{e.sortdesc, seen[e.sortdesc]++}, &e.source);
    for (const MenuSwitch& s : wanted.switches) switches_.emplace(s.progid, &s.source);
    for (const ListSlot& s : wanted.listSlots)
      slots_.emplace(std::tuple{s.userId, s.type, s.slot}, &s.source);
    seen.clear();
    for (const ExternalEntry& e : wanted.externals)
      externals_.emplace(std::pair{e.userId, seen[e.userId]++}, &e.source);
  }

  // Gives an empty Source when the subject is not among the imported definitions, for example a
  // system file that only the installation has. Callers then leave the place out of the message.
  Source Of(const ProblemSubject& subject) const {
    switch (subject.kind) {
      case ProblemSubject::Kind::Menu:
        return Find(menu_, std::pair{subject.first, subject.number});
      case ProblemSubject::Kind::Switch:
        return Find(switches_, subject.first);
      case ProblemSubject::Kind::Slot:
        return Find(slots_, std::tuple{subject.first, subject.second, static_cast<int>(subject.number)});
      case ProblemSubject::Kind::External:
        return Find(externals_, std::pair{subject.first, subject.number});
      case ProblemSubject::Kind::SystemFile:
        for (const SystemFile& f : wanted_.systemFiles) {
          if (f.name != subject.first) continue;
          // Works on a copy, so the line found for one problem's key does not stick to the file
          // when the next problem names another key.
          Source source = f.source;
          if (source.line == 0)
            source.line = KeyLine(f.bytes, subject.second);  // a file of its own: the line in it
          return source;
        }
        break;
      case ProblemSubject::Kind::Desktop:
        break;
    }
    return {};
  }

 private:
  template <typename Map, typename Key>
  static Source Find(const Map& map, const Key& key) {
    const auto found = map.find(key);
    return found == map.end() ? Source{} : *found->second;
  }

  // The set is referenced and the maps point into its entries, so it must outlive the index and
  // its vectors must not change meanwhile.
  const DefinitionSet& wanted_;
  std::map<std::pair<std::string, std::size_t>, const Source*> menu_;
  std::map<std::string, const Source*> switches_;
  std::map<std::tuple<std::string, std::string, int>, const Source*> slots_;
  std::map<std::pair<std::string, std::size_t>, const Source*> externals_;
};

// Writes only files that are new or whose bytes differ, and deletes none: a file missing from the
// import stays in the installation. An error in making the folder is not reported by itself; the
// first write into it then fails and names the path.
Outcome WriteSystemFiles(const DefinitionSet& current, const DefinitionSet& wanted,
                         const fs::path& systemFolder) {
  std::map<std::string, const std::string*> had;
  for (const SystemFile& f : current.systemFiles) had[f.name] = &f.bytes;
  std::error_code error;
  fs::create_directories(systemFolder, error);
  for (const SystemFile& f : wanted.systemFiles) {
    const auto found = had.find(f.name);
    if (found != had.end() && *found->second == f.bytes) continue;
    if (Outcome outcome = WriteWhole(systemFolder / f.name, f.bytes); !outcome.ok()) return outcome;
  }
  return Outcome::Success();
}

fs::path SystemFolderOf(const LauncherSession& session) {
  return fs::path(session.DataPath()) / kSystemFolder;
}

}  // namespace

// The JSON target is one file, which is replaced if it exists, or "-" for the output stream. The
// CSV target is a folder.
Outcome ExportDefinitions(LauncherSession& session, const ExportRequest& request, std::ostream& out) {
  DefinitionSet set;
  if (Outcome outcome = ReadDefinitions(SystemFolderOf(session), session.Folder(), set); !outcome.ok())
    return outcome;
  if (request.format == TransferFormat::Json) {
    const std::string json = MakeJson(set);
    if (request.target == "-") {
      out << json;
      return Outcome::Success();
    }
    return WriteWhole(request.target, json);
  }
  std::error_code error;
  // Insisting on an empty folder keeps leftovers out of the export. An old file in its system
  // subfolder would otherwise be imported along with the new ones.
  if (fs::exists(request.target, error) &&
      (!fs::is_directory(request.target, error) || !fs::is_empty(request.target, error))) {
    return Outcome::Fail(ExitStatus::Usage, "export needs a new or empty folder: " + request.target.string());
  }
  // Makes the target and its system subfolder in one call, so the writes below find both. The
  // subfolder is there even when the set has no system files.
  fs::create_directories(request.target / kSystemFolder, error);
  if (error)
    return Outcome::Fail(ExitStatus::Failed,
                         "cannot make " + request.target.string() + ": " + error.message());
  const CsvTexts csv = MakeCsv(set);
  for (const auto& [name, text] :
       {std::pair{kMenuFile, &csv.menu}, std::pair{kSwitchFile, &csv.switches},
        std::pair{kListFile, &csv.lists}, std::pair{kExternalFile, &csv.externals}}) {
    if (Outcome outcome = WriteWhole(request.target / name, *text); !outcome.ok()) return outcome;
  }
  for (const SystemFile& f : set.systemFiles) {
    if (Outcome outcome = WriteWhole(request.target / kSystemFolder / f.name, f.bytes); !outcome.ok())
      return outcome;
  }
  return Outcome::Success();
}

// The order of steps matters: read the files, start the transaction, replace, read back, check,
// then commit. Each return before the commit ends the transaction without storing anything.
Outcome ImportDefinitions(LauncherSession& session, const ImportRequest& request, std::ostream& out) {
  DefinitionSet wanted;
  std::error_code error;
  const bool folder = fs::is_directory(request.source, error);
  if (!folder && !fs::is_regular_file(request.source, error)) {
    return Outcome::Fail(ExitStatus::Usage, "nothing to import at " + request.source.string());
  }
  // The import is parsed and checked before the transaction starts, so a malformed file is refused
  // without taking the database for writing.
  if (Outcome outcome = folder ? ReadCsv(request.source, wanted) : ReadJson(request.source, wanted);
      !outcome.ok()) {
    return outcome;
  }
  // What is there now is read inside the transaction, so what it changes is
  // measured against the definitions as they stand when it writes.
  qddf::WriteTransaction transaction;
  if (!transaction.Held()) {
    return Outcome::Fail(ExitStatus::Failed, "cannot start writing the database: " + transaction.ErrorText());
  }
  DefinitionSet current;
  if (Outcome outcome = ReadDefinitions(SystemFolderOf(session), session.Folder(), current); !outcome.ok()) {
    return outcome;
  }

  // The menu settings and language files as they would be: a data folder of
  // their own for the check, the installation's files with the imported ones over them.
  QTemporaryDir staging;
  if (!staging.isValid()) return Outcome::Fail(ExitStatus::Failed, "cannot make a temporary folder");
  const fs::path stagedSystem = fs::path(staging.path().toStdString()) / kSystemFolder;
  fs::create_directories(stagedSystem, error);
  // The order decides which file wins: the current files go first, and an imported one of the same
  // name then overwrites its copy.
  for (const DefinitionSet* set : {&current, &wanted}) {
    for (const SystemFile& f : set->systemFiles) {
      if (Outcome outcome = WriteWhole(stagedSystem / f.name, f.bytes); !outcome.ok()) return outcome;
    }
  }

  DefinitionChanges changes;
  // Runs for a dry run as well, so that it goes through the same replacement and check as a real
  // import.
  if (Outcome outcome = ReplaceDefinitions(current, wanted, session.Folder(), changes); !outcome.ok())
    return outcome;
  CompareSystemFiles(current, wanted, changes);

  DefinitionSet result;
  // The records just replaced are read back inside the still open transaction, together with the
  // staged files. The check thus judges what the launcher would read, including the kept system
  // files, and not merely what the import contains.
  if (Outcome outcome = ReadDefinitions(stagedSystem, session.Folder(), result); !outcome.ok())
    return outcome;
  CheckRequest check;
  check.system = request.system;
  // Points the check at the staged folder, as the installation's own system files are still the
  // old ones at this moment.
  check.dataPath = staging.path().toStdString() + "/";
  std::vector<Problem> problems;
  if (Outcome outcome = CheckDefinitions(session, result, check, problems); !outcome.ok()) return outcome;

  const SourceIndex sources(wanted);
  std::string refusals;
  std::size_t breaking = 0;
  for (const Problem& problem : problems) {
    // Only problems that break the menu stop the import, and all of them are listed in one
    // refusal. The others are printed as notes further down.
    if (!problem.breaksMenu) continue;
    ++breaking;
    const Source source = sources.Of(problem.subject);
    refusals += "\n  " + (source.file.empty() ? std::string() : source.Text() + ": ") + problem.definition +
                ": " + problem.reason;
  }
  if (breaking != 0) {
    return Refuse("the definitions would break the menu of system " + std::to_string(request.system) + ":" +
                  refusals);
  }

  for (const std::string& line : changes.lines) out << (request.dryRun ? "would be " : "") << line << '\n';
  std::size_t warnings = 0;
  // No breaking problem is left at this point, so each one here is a mere note, and the import
  // goes on.
  for (const Problem& problem : problems) {
    const Source source = sources.Of(problem.subject);
    out << "note: " << (source.file.empty() ? std::string() : source.Text() + ": ") << problem.definition
        << ": " << problem.reason << '\n';
    ++warnings;
  }
  const std::string summary = std::to_string(changes.added) + " added, " + std::to_string(changes.changed) +
                              " changed, " + std::to_string(changes.removed) + " removed";
  if (request.dryRun) {
    out << "Dry run: " << summary << "; nothing was changed.\n";
    return Outcome::Success();  // the transaction rolls back as it ends
  }
  // The point at which the database changes become permanent; everything that may refuse the
  // import has to come before it.
  if (transaction.Commit() != qddf::kOk) {
    return Outcome::Fail(ExitStatus::Failed,
                         "the definitions could not be stored: " + transaction.ErrorText());
  }
  // Kept until after the commit so that a refused import, a dry run or a failed commit leaves the
  // system folder untouched. If a write fails here, the database part is already stored.
  if (Outcome outcome = WriteSystemFiles(current, wanted, SystemFolderOf(session)); !outcome.ok())
    return outcome;
  out << "Imported: " << summary << (warnings != 0 ? " (see the notes above)" : "") << ".\n";
  return Outcome::Success();
}

}  // namespace korvadmin
