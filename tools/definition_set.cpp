/*
 * Moves an installation's definitions between its SYSCONF and SYSDEF tables and a DefinitionSet in
 * memory. ReadDefinitions fills a set from the tables and the system folder; ReplaceDefinitions
 * takes such a set as `current` and a second as `wanted`, and writes only what differs. For that
 * it gathers records into groups by key, compares the groups as text, removes those that differ
 * and adds the wanted ones anew. The table objects hold one record buffer, which scans, removals
 * and additions fill in turn, so it is cleared before each use. System files are read and compared
 * here but not written.
 */
#include "tools/definition_set.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include <QByteArray>
#include <QCryptographicHash>

#include "modules/qddf/file.h"
#include "modules/qddf/result.h"
#include "platform/core/text.h"

namespace korvadmin {
namespace fs = std::filesystem;
namespace {

// The values of SYSDEF's TYPE field for menu switches, toolbars, shortcut lists and external
// programs. They are also part of the text the object ids are made from, so changing one changes
// the ids as well as where records are found.
constexpr const char* kSwitchType = "TPL";
constexpr const char* kToolbarType = "KV2";
constexpr const char* kShortcutType = "KV3";
constexpr const char* kExternalType = "KV4";

// The object ids korvadmin gives the records it writes, the same as the demo
// seed's, so an installation imported from the demo's files holds the ids a
// demo installation holds.
std::string ObjectId(const std::string& what) {
  // The id is the MD5 of the text as 32 hexadecimal digits, so the same text gives the same id on
  // each run. Callers build the text from the table, the type and the record's own key, joined
  // with '|'.
  return QCryptographicHash::hash(QByteArray::fromStdString(what), QCryptographicHash::Md5)
      .toHex()
      .toStdString();
}

// Gives a decimal one spelling, so that values can be compared as text: "12.500" becomes "12.5",
// "3.000" becomes "3" and "-0.00" becomes "0". A number that cannot be turned into text counts as
// "0".
template <typename Decimal>
std::string DecimalText(const Decimal& number) {
  const auto text = number.ToText();
  if (!text.ok()) return "0";
  std::string value = text.value;
  // Zeros are cut only behind a decimal point, otherwise "100" would become "1". The loop stops at
  // the point at the latest.
  if (value.find('.') != std::string::npos) {
    while (value.back() == '0') value.pop_back();
    if (value.back() == '.') value.pop_back();
  }
  return value == "-0" ? "0" : value;
}

// Leaves `number` as it was when the text does not parse, and callers then give up the record
// before adding it.
template <typename Decimal>
bool SetDecimal(Decimal& number, const std::string& text) {
  const auto parsed = Decimal::FromText(text);
  if (!parsed.ok()) return false;
  number = parsed.value;
  return true;
}

std::string ReplaceAll(std::string text, std::string_view what, std::string_view with) {
  // An empty `what` is found at every position, so the loop below would not end.
  if (what.empty()) return text;
  // The search goes on behind the inserted text, so a `with` that contains `what` is not replaced
  // again.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

// `text` with the installation folder, where it names that folder itself or
// something in it, as {installation}.
std::string MarkInstallation(const std::string& text, const std::string& folder) {
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = text.find(folder); !folder.empty() && at != std::string::npos;
       at = text.find(folder, at + 1)) {
    const std::size_t end = at + folder.size();
    // The folder counts only as a whole path part: with /opt/kv, "/opt/kv/bin" is marked, while
    // "/opt/kv2/bin" stays as it is and the search goes on one character further.
    if (end < text.size() && text[end] != '/' && text[end] != '\\') continue;
    out += text.substr(from, at - from) + kInstallationMark;
    from = end;
    // The loop's own step adds one, so the next search starts at `end`, right behind the marked
    // folder.
    at = end - 1;
  }
  return out + text.substr(from);
}

Outcome ReadFailure(const qddf::FileBase& file) {
  return Outcome::Fail(ExitStatus::Failed,
                       std::string("cannot read ") + file.Name() + ": " + file.ErrorText());
}

// Reads the records of one SYSDEF type in the order of `key`, calling `take`
// with each.
template <typename Take>
Outcome ScanSysdef(const char* type, const qddf::Key& key, Take take) {
  // `take` is given the table's own buffer, which the next read overwrites. It must copy what it
  // wants to keep and must not use SYSDEF itself, or the scan would lose its place.
  qddf::SysdefFile& sysdef = qddf::SYSDEF();
  sysdef.Clear();
  sysdef.REC.TYPE = type;
  // With the other fields cleared and only TYPE filled in, this sets the start of the scan in the
  // order of `key`; the first Next then reads the first record.
  if (sysdef.Set(key) != qddf::kOk) return ReadFailure(sysdef);
  for (;;) {
    const std::int32_t read = sysdef.Next();
    // The key goes on into the following types, so the first record of another type ends the scan
    // just as the end of the file does.
    if (read == qddf::kEndOfFile || (read == qddf::kOk && !(sysdef.REC.TYPE == type)))
      return Outcome::Success();
    if (read != qddf::kOk) return ReadFailure(sysdef);
    take(sysdef.REC);
  }
}

// Ends each field with a separator, so that "ab", "c" and "a", "bc" give different texts. The last
// field has one too, which lets the texts of several records be strung together without running
// into each other.
std::string Join(std::initializer_list<std::string> fields) {
  std::string text;
  for (const std::string& field : fields) {
    text += field;
    text += '\x1f';
  }
  return text;
}

// The text that decides whether a menu entry has changed. `source` is left out, so an entry that
// only moved to another line of its file counts as unchanged. A field added to MenuEntry must be
// added here too, or a change in it is not noticed.
std::string Content(const MenuEntry& e) {
  return Join({e.progid, e.sortdesc, e.parent, e.name, e.module, e.icon, e.sysmask, std::to_string(e.type),
               std::to_string(e.pos), std::to_string(e.proc), std::to_string(e.func),
               std::to_string(e.hidden), e.toolbar, e.defsetup, e.iconno, e.basic, e.personal});
}
std::string Content(const MenuSwitch& s) { return Join({s.progid, s.value}); }
// Type and user are left out because they form the group's key and are equal wherever two contents
// are compared.
std::string Content(const ListSlot& s) { return Join({std::to_string(s.slot), s.progid}); }
// Leaves out the user, which is the group's key, and the object id, so a differing id alone does
// not cause a rewrite.
std::string Content(const ExternalEntry& e) {
  return Join({e.name, e.icon, e.target, std::to_string(e.seq)});
}

// Records with one key value, in their order, and what they hold.
template <typename Record>
struct Group {
  std::string label;
  // Points into the vector given to Groups, which must outlive the group and must not grow
  // meanwhile.
  std::vector<const Record*> members;
  std::string content;
};

// Sorts the records into groups by the text `keyOf` gives. Members keep their order in `records`,
// and `content` follows it, so the same records in another order count as a change. A group exists
// only once a record falls into it, so it has at least one member, which Reconcile and the list
// functions rely on.
template <typename Record, typename KeyOf, typename LabelOf>
std::map<std::string, Group<Record>> Groups(const std::vector<Record>& records, KeyOf keyOf,
                                            LabelOf labelOf) {
  std::map<std::string, Group<Record>> groups;
  for (const Record& record : records) {
    Group<Record>& group = groups[keyOf(record)];
    // The first record names the whole group in the messages.
    if (group.members.empty()) group.label = labelOf(record);
    group.members.push_back(&record);
    group.content += Content(record);
  }
  return groups;
}

// Calls remove(group) for each group of `current` that `wanted` does not hold
// as it is, and add(group) for each group of `wanted` that `current` does not.
template <typename Record, typename Remove, typename Add>
Outcome Reconcile(const std::map<std::string, Group<Record>>& current,
                  const std::map<std::string, Group<Record>>& wanted, DefinitionChanges& changes,
                  Remove remove, Add add) {
  // Removals come before additions, so a changed group's old records are gone before the new ones
  // with the same keys are added. With A and B current, and a different B and a new C wanted, A
  // and B are removed, then B and C added; that is reported as one removed, one changed and one
  // added.
  for (const auto& [key, group] : current) {
    const auto found = wanted.find(key);
    if (found != wanted.end() && found->second.content == group.content) continue;
    if (Outcome outcome = remove(key, group); !outcome.ok()) return outcome;
    // A group that is still wanted is not reported here but below as changed, so it is counted
    // once.
    if (found == wanted.end()) {
      changes.lines.push_back(group.label + ": removed");
      ++changes.removed;
    }
  }
  // Added in the order of the wanted records, so their order in the file is
  // the order the launcher reads them in.
  std::vector<std::pair<std::string, const Group<Record>*>> adding;
  // Runs in key order, as do the report lines; only the additions are sorted afterwards. Lines and
  // counts are entered before `add` runs, so they describe what was carried out only if the
  // outcome is a success.
  for (const auto& [key, group] : wanted) {
    const auto found = current.find(key);
    if (found != current.end() && found->second.content == group.content) continue;
    adding.emplace_back(key, &group);
    changes.lines.push_back(group.label + (found == current.end() ? ": added" : ": changed"));
    ++(found == current.end() ? changes.added : changes.changed);
  }
  // A group takes its place from the line of its first member, and its other members follow
  // directly, wherever they stood in the file.
  std::sort(adding.begin(), adding.end(), [](const auto& a, const auto& b) {
    const Source& sa = a.second->members.front()->source;
    const Source& sb = b.second->members.front()->source;
    return sa.line < sb.line;
  });
  for (const auto& [key, group] : adding) {
    if (Outcome outcome = add(*group); !outcome.ok()) return outcome;
  }
  return Outcome::Success();
}

Outcome WriteFailure(const qddf::FileBase& file) {
  return Outcome::Fail(ExitStatus::Failed,
                       std::string("cannot write ") + file.Name() + ": " + file.ErrorText());
}

// Removes `count` records whose key `key` has the values `fill` puts in the
// buffer: each time the first of them, by a keyed read, so that no scan has
// to start again after each removal.
template <typename File, typename Fill>
Outcome RemoveRecords(File& file, const qddf::Key& key, std::size_t count, Fill fill) {
  for (std::size_t i = 0; i < count; ++i) {
    // The buffer holds the record last read, so the key fields are put in anew for each round.
    file.Clear();
    fill(file.REC);
    const std::int32_t read = file.Get(key);
    // Fewer records than `count` is no failure, since what was to go is already gone.
    if (read == qddf::kNotFound) return Outcome::Success();
    if (read != qddf::kOk) return ReadFailure(file);
    if (file.Delete() != qddf::kOk) return WriteFailure(file);
  }
  return Outcome::Success();
}

// The separator keeps type and user apart. A user's toolbar and shortcuts thus form two groups,
// replaced independently.
std::string ListKey(const std::string& type, const std::string& userId) { return type + '\x1f' + userId; }

}  // namespace

// Starts from an empty set and fills it table by table. On a failure `out` holds what was read up
// to then, so it is usable only when the outcome is a success.
Outcome ReadDefinitions(const fs::path& systemFolder, const fs::path& installation, DefinitionSet& out) {
  out = DefinitionSet{};
  qddf::SysconfFile& sysconf = qddf::SYSCONF();
  sysconf.Clear();
  sysconf.REC.TYPE = kMenuType;
  // The same walk as in ScanSysdef, here over SYSCONF by type and sort description, so entries
  // arrive in sort description order.
  if (sysconf.Set(qddf::SYSCONF_DK_TYPEDESC) != qddf::kOk) return ReadFailure(sysconf);
  for (;;) {
    const std::int32_t read = sysconf.Next();
    if (read == qddf::kEndOfFile || (read == qddf::kOk && !(sysconf.REC.TYPE == kMenuType))) break;
    if (read != qddf::kOk) return ReadFailure(sysconf);
    const qddf::SYSCONF_RECORD& r = sysconf.REC;
    MenuEntry entry;
    entry.progid = r.PROGID.str();
    entry.sortdesc = r.SORTDESC.str();
    entry.parent = r.PARENTID.str();
    entry.name = r.NAME.str();
    entry.module = r.DLLNAME.str();
    entry.icon = r.ICONFILE.str();
    entry.sysmask = r.SYSMASK.str();
    entry.type = r.MENUTYPE;
    entry.pos = r.ITEMPOS;
    entry.proc = r.DLLPROCNO;
    entry.func = r.FUNCNO;
    entry.hidden = r.HIDDEN;
    // Decimals are kept as text in DecimalText's spelling, so trailing zeros in the table do not
    // show up as a change.
    entry.toolbar = DecimalText(r.TOOLBAR);
    entry.defsetup = DecimalText(r.DEFSETUP);
    entry.iconno = DecimalText(r.ICONNO);
    entry.basic = DecimalText(r.KV_BASIC);
    entry.personal = DecimalText(r.KV_PERSONAL);
    out.menu.push_back(std::move(entry));
  }

  Outcome outcome = ScanSysdef(kSwitchType, qddf::SYSDEF_PK_TYPE1, [&](const qddf::SYSDEF_RECORD& r) {
    out.switches.push_back({r.CODE.str(), DecimalText(r.VALUE), {}});
  });
  for (const char* type : {kToolbarType, kShortcutType}) {
    // Stops at the first failed scan, so the second list type cannot replace its outcome with a
    // success.
    if (!outcome.ok()) break;
    outcome = ScanSysdef(type, qddf::SYSDEF_PK_TYPE1, [&](const qddf::SYSDEF_RECORD& r) {
      const std::string_view text = r.TEXT.view();
      // The text is a row of kListSlots columns, each kListSlotWidth wide: slot 1 starts at offset
      // 0, slot 3 at twice the width. Blank slots are left out, but the others keep their numbers,
      // so gaps in the list survive being written back.
      for (int slot = 1; slot <= kListSlots; ++slot) {
        const std::string progid(korv::ClipRight(
            text.substr(static_cast<std::size_t>(slot - 1) * kListSlotWidth, kListSlotWidth)));
        if (!progid.empty()) out.listSlots.push_back({r.CODE.str(), type, slot, progid, {}});
      }
    });
  }
  if (outcome.ok()) {
    const std::string folder = installation.string();
    // Scanned by type and description, where the description holds the user id, so one user's
    // programs come together. The installation folder in the target becomes a mark, so `current`
    // is compared in the form that ReplaceDefinitions expands when writing.
    outcome = ScanSysdef(kExternalType, qddf::SYSDEF_DK_TYPEDESC, [&](const qddf::SYSDEF_RECORD& r) {
      out.externals.push_back({r.DESC.str(),
                               r.NAME.str(),
                               r.ICON.str(),
                               MarkInstallation(r.TEXT.str(), folder),
                               r.SEQ,
                               r.OID.str(),
                               {}});
    });
  }
  if (!outcome.ok()) return outcome;

  std::error_code error;
  if (fs::is_directory(systemFolder, error)) {
    for (const auto& entry : fs::directory_iterator(systemFolder, error)) {
      // Only files directly in the folder are taken; subfolders are passed over.
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      // Tests the input, not `bytes`: copying an empty file sets the fail state of `bytes` only,
      // so such a file is read as empty, while one that cannot be opened is reported.
      if (!in) return Outcome::Fail(ExitStatus::Failed, "cannot read " + entry.path().string());
      out.systemFiles.push_back({entry.path().filename().string(), bytes.str(), {}});
    }
    // The order of a directory listing is unspecified; sorting by name makes the set the same on
    // each run.
    std::sort(out.systemFiles.begin(), out.systemFiles.end(),
              [](const SystemFile& a, const SystemFile& b) { return a.name < b.name; });
  }
  if (error)
    return Outcome::Fail(ExitStatus::Failed, "cannot read " + systemFolder.string() + ": " + error.message());
  return Outcome::Success();
}

// Works through menu, switches, lists and external programs in that order and stops at the first
// failure, with the earlier writes already done. `current` must match what the tables hold now,
// since it decides which records are removed and how many.
Outcome ReplaceDefinitions(const DefinitionSet& current, const DefinitionSet& wanted,
                           const fs::path& installation, DefinitionChanges& changes) {
  // Menu definitions, by sort description: the records the launcher reads
  // in one place of its order.
  const auto menuKey = [](const MenuEntry& e) { return e.sortdesc; };
  const auto menuLabel = [](const MenuEntry& e) {
    return "menu " + e.progid + (e.sortdesc == e.progid ? "" : " (sort description " + e.sortdesc + ")");
  };
  Outcome outcome = Reconcile(
      Groups(current.menu, menuKey, menuLabel), Groups(wanted.menu, menuKey, menuLabel), changes,
      [](const std::string& sortdesc, const Group<MenuEntry>& group) {
        // Several entries may share a sort description, so as many records are removed as the
        // group has members.
        return RemoveRecords(qddf::SYSCONF(), qddf::SYSCONF_DK_TYPEDESC, group.members.size(),
                             [&](qddf::SYSCONF_RECORD& r) {
                               r.TYPE = kMenuType;
                               r.SORTDESC = sortdesc;
                             });
      },
      [](const Group<MenuEntry>& group) {
        qddf::SysconfFile& sysconf = qddf::SYSCONF();
        for (const MenuEntry* e : group.members) {
          sysconf.Clear();
          qddf::SYSCONF_RECORD& r = sysconf.REC;
          // An entry whose sort description differs from its program id gets it added to the id's
          // text: program A1 under A2 ends in "|A1|A2", under its own name in "|A1". One program
          // listed in several places thus gets an id for each.
          const std::string own = e->sortdesc == e->progid ? "" : "|" + e->sortdesc;
          r.OID = ObjectId(std::string("SYSCONF|") + kMenuType + "|" + e->progid + own);
          r.TYPE = kMenuType;
          r.PROGID = e->progid;
          r.SORTDESC = e->sortdesc;
          r.NAME = e->name;
          r.SYSMASK = e->sysmask;
          r.ICONFILE = e->icon;
          r.DLLNAME = e->module;
          r.PARENTID = e->parent;
          // These casts narrow without a check, so the values in the set must already fit the
          // record's fields.
          r.MENUTYPE = static_cast<std::uint8_t>(e->type);
          r.HIDDEN = static_cast<std::int16_t>(e->hidden);
          r.ITEMPOS = static_cast<std::int32_t>(e->pos);
          r.FUNCNO = static_cast<std::int32_t>(e->func);
          r.DLLPROCNO = static_cast<std::int32_t>(e->proc);
          // Done before Add, so an entry with a decimal that does not parse is not written; the
          // message names its source.
          if (!SetDecimal(r.TOOLBAR, e->toolbar) || !SetDecimal(r.DEFSETUP, e->defsetup) ||
              !SetDecimal(r.ICONNO, e->iconno) || !SetDecimal(r.KV_BASIC, e->basic) ||
              !SetDecimal(r.KV_PERSONAL, e->personal)) {
            return Outcome::Fail(ExitStatus::Failed, e->source.Text() + ": a decimal field does not fit");
          }
          if (sysconf.Add() != qddf::kOk) return WriteFailure(sysconf);
        }
        return Outcome::Success();
      });
  if (!outcome.ok()) return outcome;

  const auto switchKey = [](const MenuSwitch& s) { return s.progid; };
  const auto switchLabel = [](const MenuSwitch& s) { return "switch " + s.progid; };
  outcome = Reconcile(
      Groups(current.switches, switchKey, switchLabel), Groups(wanted.switches, switchKey, switchLabel),
      changes,
      [](const std::string& code, const Group<MenuSwitch>&) {
        // Type and code are a unique key, so one record is all there is to remove.
        return RemoveRecords(qddf::SYSDEF(), qddf::SYSDEF_PK_TYPE1, 1, [&](qddf::SYSDEF_RECORD& r) {
          r.TYPE = kSwitchType;
          r.CODE = code;
        });
      },
      [](const Group<MenuSwitch>& group) {
        qddf::SysdefFile& sysdef = qddf::SYSDEF();
        for (const MenuSwitch* s : group.members) {
          sysdef.Clear();
          sysdef.REC.OID = ObjectId(std::string("SYSDEF|") + kSwitchType + "|" + s->progid);
          sysdef.REC.TYPE = kSwitchType;
          sysdef.REC.CODE = s->progid;
          if (!SetDecimal(sysdef.REC.VALUE, s->value)) {
            return Outcome::Fail(ExitStatus::Failed, s->source.Text() + ": value does not fit");
          }
          if (sysdef.Add() != qddf::kOk) return WriteFailure(sysdef);
        }
        return Outcome::Success();
      });
  if (!outcome.ok()) return outcome;

  const auto listKey = [](const ListSlot& s) { return ListKey(s.type, s.userId); };
  const auto listLabel = [](const ListSlot& s) {
    return std::string(s.type == kToolbarType ? "toolbar of " : "shortcuts of ") + s.userId;
  };
  outcome = Reconcile(
      Groups(current.listSlots, listKey, listLabel), Groups(wanted.listSlots, listKey, listLabel), changes,
      [](const std::string&, const Group<ListSlot>& group) {
        const ListSlot& first = *group.members.front();
        // All slots of a group come from one record, so one is removed, however many members the
        // group has.
        return RemoveRecords(qddf::SYSDEF(), qddf::SYSDEF_PK_TYPE1, 1, [&](qddf::SYSDEF_RECORD& r) {
          r.TYPE = first.type;
          r.CODE = first.userId;
        });
      },
      [](const Group<ListSlot>& group) {
        const ListSlot& first = *group.members.front();
        // Starts with every slot blank, so slots without a member stay empty. Each program id is
        // laid over its own column, as ReadDefinitions cuts them: slot 2 starts at kListSlotWidth.
        // Slots must lie between 1 and kListSlots and ids be no longer than the width, or they
        // would run into the next column.
        std::string list(kListSlots * kListSlotWidth, ' ');
        for (const ListSlot* s : group.members) {
          list.replace(static_cast<std::size_t>(s->slot - 1) * kListSlotWidth, s->progid.size(), s->progid);
        }
        qddf::SysdefFile& sysdef = qddf::SYSDEF();
        sysdef.Clear();
        sysdef.REC.OID = ObjectId("SYSDEF|" + first.type + "|" + first.userId);
        sysdef.REC.TYPE = first.type;
        sysdef.REC.CODE = first.userId;
        sysdef.REC.TEXT = list;
        if (sysdef.Add() != qddf::kOk) return WriteFailure(sysdef);
        return Outcome::Success();
      });
  if (!outcome.ok()) return outcome;

  // External programs, one group per user: the launcher orders a user's
  // buttons by position, those of one position by the order they were added.
  std::map<const ExternalEntry*, std::size_t> numbers;  // each one's place in the file, for its object id
  // Counted from 1 over the whole list, not per user: if ann has the first two programs, bob's
  // first is number 3. The map goes by address, which works because the groups point into this
  // same vector.
  for (std::size_t i = 0; i < wanted.externals.size(); ++i) numbers[&wanted.externals[i]] = i + 1;
  const auto externalKey = [](const ExternalEntry& e) { return e.userId; };
  const auto externalLabel = [](const ExternalEntry& e) { return "external programs of " + e.userId; };
  const std::string folder = installation.string();
  return Reconcile(
      Groups(current.externals, externalKey, externalLabel),
      Groups(wanted.externals, externalKey, externalLabel), changes,
      [](const std::string& userId, const Group<ExternalEntry>& group) {
        // A user's programs are replaced as a whole. As the user is part of the id's text, numbers
        // from an earlier import in other users' untouched records do not lead to the same text.
        return RemoveRecords(qddf::SYSDEF(), qddf::SYSDEF_DK_TYPEDESC, group.members.size(),
                             [&](qddf::SYSDEF_RECORD& r) {
                               r.TYPE = kExternalType;
                               r.DESC = userId;
                             });
      },
      [&](const Group<ExternalEntry>& group) {
        qddf::SysdefFile& sysdef = qddf::SYSDEF();
        for (const ExternalEntry* e : group.members) {
          // The key over type and code is unique; the launcher finds these
          // records by user, so each one's code is only its own key: the
          // start of its object id.
          const std::string oid = ObjectId(std::string("SYSDEF|") + kExternalType + "|" + e->userId + "|" +
                                           std::to_string(numbers[e]));
          sysdef.Clear();
          sysdef.REC.OID = oid;
          sysdef.REC.TYPE = kExternalType;
          sysdef.REC.CODE = oid.substr(0, kListSlotWidth);
          sysdef.REC.DESC = e->userId;
          sysdef.REC.ICON = e->icon;
          sysdef.REC.NAME = e->name;
          // Undoes MarkInstallation: the mark becomes the folder of this installation, so
          // definitions taken from one folder work in another.
          sysdef.REC.TEXT = ReplaceAll(e->target, kInstallationMark, folder);
          sysdef.REC.SEQ = static_cast<std::int16_t>(e->seq);
          if (sysdef.Add() != qddf::kOk) return WriteFailure(sysdef);
        }
        return Outcome::Success();
      });
}

// Only reports: it adds lines and counts to `changes` and writes no file. Files are matched by
// name and compared byte by byte. One that only `current` has is neither listed nor counted as
// removed.
void CompareSystemFiles(const DefinitionSet& current, const DefinitionSet& wanted,
                        DefinitionChanges& changes) {
  // Points to the bytes in `current` rather than copying them.
  std::map<std::string, const std::string*> had;
  for (const SystemFile& file : current.systemFiles) had[file.name] = &file.bytes;
  for (const SystemFile& file : wanted.systemFiles) {
    const auto found = had.find(file.name);
    if (found != had.end() && *found->second == file.bytes) continue;
    changes.lines.push_back("system file " + file.name + (found == had.end() ? ": added" : ": changed"));
    ++(found == had.end() ? changes.added : changes.changed);
  }
}

}  // namespace korvadmin
