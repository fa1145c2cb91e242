/*
 * Reads, changes and resets one user's toolbar list, kept as fixed-width program-id slots in a
 * SYSDEF record. An addition reads the list, appends to it and writes it back whole; writing an
 * empty list turns into a reset. Writing and resetting share one pattern: take the write
 * transaction, put the key in the record buffer, change the record, commit, and only then tell the
 * toolbar's thread to reload, so that the reload finds the committed list.
 */
#include "toolbar/user_toolbar_editor.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <cstdio>

#include "menu/menu_manager.h"
#include "modules/qddf/file.h"
#include "modules/qddf/gv.h"
#include "platform/core/text.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/translation.h"
#include "toolbar/toolbar_events.h"
#include "toolbar/toolbar_log.h"
#include "toolbar/toolbar_win1.h"

namespace toolbar {
namespace {

// A row belongs to the default toolbar only when its DEFSETUP equals this value exactly.
constexpr std::int16_t kOnDefaultToolbar = 1;

// The returned file holds the one record buffer that the key, the read and the write all go
// through, so each operation opens it first and sets its own key.
qddf::SysdefFile& OpenSysdef() {
  qddf::SysdefFile& sysdef = qddf::SYSDEF();
  GV::CHKOPEN.OPENFILE(sysdef, "S", 0);
  return sysdef;
}

// The record's key in the buffer: type "KV2", CODE the user.
void PutKey(qddf::SysdefFile& sysdef, const korv::FixedText<15>& userId) {
  // Clearing first drops whatever an earlier read left in the buffer, so an added record carries
  // only the fields set for it.
  sysdef.Clear();
  sysdef.REC.TYPE = kUserToolbarType;
  sysdef.REC.CODE = userId;
}

// The filled slots of a program-id list, in slot order.
std::vector<std::string> SlotsOf(const korv::FixedText<1000>& text) {
  std::vector<std::string> ids;
  const std::string_view list = text.view();
  for (std::size_t slot = 0; slot < kUserToolbarSlots; ++slot) {
    // Slot index 2 covers characters 30 to 44, and the 60 slots take up 900 of the field's 1000
    // characters. Blank slots are skipped, so a gap closes up: A, blank, B gives the list A, B.
    const std::string_view id = korv::ClipRight(list.substr(slot * kProgramIdWidth, kProgramIdWidth));
    if (!id.empty()) ids.emplace_back(id);
  }
  return ids;
}

// The default toolbar: the toolbar list's functions marked for it, in list order.
std::vector<std::string> DefaultToolbar() {
  return menu::MenuManager.TOOLBARQ.Read([](const menu::ToolbarQueue& list) {
    // The ids are copied into strings of their own, so the result stays valid after Read has
    // returned.
    std::vector<std::string> ids;
    for (const menu::ToolbarRow& row : list) {
      if (row.DEFSETUP == kOnDefaultToolbar) ids.push_back(row.PROGID.str());
    }
    return ids;
  });
}

// The record's object id, the same for the same user wherever it is made.
std::string ObjectIdOf(const korv::FixedText<15>& userId) {
  // The hash turns a user id of whatever length into 32 hex digits. Changing the prefix would give
  // new records other ids than the same users would have had before.
  const QByteArray what = QByteArray("SYSDEF|KV2|") + QByteArray::fromStdString(userId.str());
  return QCryptographicHash::hash(what, QCryptographicHash::Md5).toHex().toStdString();
}

// Accepts just the lists that SlotsOf would give back unchanged: an empty id would be skipped as a
// blank slot, trailing blanks would be cut off, and an id over 15 characters would run into the
// next slot.
bool ValidList(const std::vector<std::string>& ids) {
  if (ids.size() > kUserToolbarSlots) return false;
  return std::all_of(ids.begin(), ids.end(), [](const std::string& id) {
    return !id.empty() && id.size() <= kProgramIdWidth && korv::ClipRight(id).size() == id.size();
  });
}

// Logs the reason and returns Failed, so a caller can leave in one statement. A transaction's own
// error text comes in as `text`; when that is empty the file's error text is logged.
ToolbarEdit Report(const char* what, const qddf::SysdefFile& sysdef, std::int32_t code,
                   const std::string& text) {
  qCWarning(lcToolbar, "Korvalin: the user toolbar could not be %s: %s (%s)", what,
            std::string(qddf::Describe(code)).c_str(),
            text.empty() ? sysdef.ErrorText().c_str() : text.c_str());
  return ToolbarEdit::Failed;
}

}  // namespace

bool IsToolbarFunction(std::string_view programId) {
  // Brought to the form an id has in a slot: trailing blanks off, then at most 15 characters.
  const std::string_view id = korv::ClipRight(programId).substr(0, kProgramIdWidth);
  return menu::MenuManager.TOOLBARQ.Read([&](const menu::ToolbarQueue& list) {
    return std::any_of(list.begin(), list.end(),
                       [&](const menu::ToolbarRow& row) { return row.PROGID == id; });
  });
}

UserToolbarList ReadUserToolbar(const korv::FixedText<15>& userId) {
  qddf::SysdefFile& sysdef = OpenSysdef();
  PutKey(sysdef, userId);
  UserToolbarList list;
  if (sysdef.Get(qddf::SYSDEF_PK_TYPE1) == qddf::kOk) list.programIds = SlotsOf(sysdef.REC.TEXT);
  // As the loader does: a list that names nothing of the toolbar list shows
  // the default toolbar. Its functions of other systems are kept after it.
  list.ownRecord = std::any_of(list.programIds.begin(), list.programIds.end(), IsToolbarFunction);
  // A missing record leaves the list empty, which also counts as naming nothing. With 59 default
  // functions and two stored ids, the first id takes place 60 and the second is dropped.
  if (!list.ownRecord) {
    std::vector<std::string> shown = DefaultToolbar();
    for (std::string& id : list.programIds) {
      if (shown.size() < kUserToolbarSlots) shown.push_back(std::move(id));
    }
    list.programIds = std::move(shown);
  }
  return list;
}

ToolbarEdit WriteUserToolbar(const korv::FixedText<15>& userId, const std::vector<std::string>& ids) {
  if (userId.blank()) return ToolbarEdit::NoUser;
  if (ids.empty()) return ResetUserToolbar(userId);
  if (!ValidList(ids)) return ToolbarEdit::Failed;
  std::string text;
  for (const std::string& id : ids) {
    text += id;
    // "ABC" gets 12 blanks, so the next id starts at character 15. The subtraction is unsigned and
    // cannot wrap, because ValidList has refused longer ids.
    text.append(kProgramIdWidth - id.size(), ' ');
  }

  qddf::SysdefFile& sysdef = OpenSysdef();
  // Taken before the read, so the choice between Put and Add rests on the state this same
  // transaction goes on to change.
  qddf::WriteTransaction write;
  if (!write.Held()) return Report("saved", sysdef, write.Error(), write.ErrorText());
  PutKey(sysdef, userId);
  const std::int32_t read = sysdef.Get(qddf::SYSDEF_PK_TYPE1);
  if (read != qddf::kOk && read != qddf::kNotFound) return Report("saved", sysdef, read, {});
  if (read == qddf::kNotFound) {
    // The key is set afresh after the failed read, so nothing that read may have left behind gets
    // into the new record.
    PutKey(sysdef, userId);
    sysdef.REC.OID = ObjectIdOf(userId);
  }
  // For an existing record only TEXT changes; its other fields, the object id among them, go back
  // as they were read.
  sysdef.REC.TEXT = text;
  const std::int32_t written = read == qddf::kOk ? sysdef.Put(qddf::SYSDEF_PK_TYPE1) : sysdef.Add();
  if (written != qddf::kOk) return Report("saved", sysdef, written, {});
  if (const std::int32_t committed = write.Commit(); committed != qddf::kOk) {
    return Report("saved", sysdef, committed, write.ErrorText());
  }
  RefreshUserToolbar();
  return ToolbarEdit::Saved;
}

ToolbarEdit AddToUserToolbar(const korv::FixedText<15>& userId, std::string_view rawId) {
  if (userId.blank()) return ToolbarEdit::NoUser;
  const std::string id(korv::ClipRight(rawId).substr(0, kProgramIdWidth));
  if (!IsToolbarFunction(id)) return ToolbarEdit::NotAToolbarFunction;
  UserToolbarList list = ReadUserToolbar(userId);
  // Checked before the size, so a function already on a full toolbar is reported as AlreadyThere
  // and not as Full.
  if (std::find(list.programIds.begin(), list.programIds.end(), id) != list.programIds.end()) {
    return ToolbarEdit::AlreadyThere;
  }
  if (list.programIds.size() >= kUserToolbarSlots) return ToolbarEdit::Full;
  list.programIds.push_back(id);
  // For a user on the default toolbar this writes the defaults too: 8 default functions and one
  // addition make a record of 9 slots.
  return WriteUserToolbar(userId, list.programIds);
}

ToolbarEdit ResetUserToolbar(const korv::FixedText<15>& userId) {
  if (userId.blank()) return ToolbarEdit::NoUser;
  qddf::SysdefFile& sysdef = OpenSysdef();
  qddf::WriteTransaction write;
  if (!write.Held()) return Report("reset", sysdef, write.Error(), write.ErrorText());
  PutKey(sysdef, userId);
  const std::int32_t removed = sysdef.Delete(qddf::SYSDEF_PK_TYPE1);
  // Having no record to delete counts as success, so a reset can be repeated.
  if (removed != qddf::kOk && removed != qddf::kNotFound) return Report("reset", sysdef, removed, {});
  if (const std::int32_t committed = write.Commit(); committed != qddf::kOk) {
    return Report("reset", sysdef, committed, write.ErrorText());
  }
  RefreshUserToolbar();
  return ToolbarEdit::Saved;
}

std::string DescribeToolbarEdit(ToolbarEdit edit, std::string_view name) {
  switch (edit) {
    case ToolbarEdit::Saved:
      return korv::Fill(korv::Tr("MyToolbar", "\u201C%1\u201D is on My Toolbar."), {name});
    case ToolbarEdit::AlreadyThere:
      return korv::Fill(korv::Tr("MyToolbar", "\u201C%1\u201D is on My Toolbar already."), {name});
    case ToolbarEdit::Full:
      // The 60 is part of the translated text and has to change together with kUserToolbarSlots.
      return korv::Tr("MyToolbar", "My Toolbar is full (60 functions); remove one first.");
    case ToolbarEdit::NotAToolbarFunction:
      return korv::Fill(korv::Tr("MyToolbar", "\u201C%1\u201D cannot be put on a toolbar."), {name});
    case ToolbarEdit::NoUser:
      return korv::Tr("MyToolbar", "Nobody is logged in.");
    case ToolbarEdit::Failed:
      break;
  }
  return korv::Tr("MyToolbar", "My Toolbar could not be saved; it is as it was.");
}

void RefreshUserToolbar() {
  // Zero means that no user toolbar is running, and then nothing is posted. The number is loaded
  // once, so the value tested is the value posted to.
  if (const korv::ThreadNumber toolbar = GV::THREAD_TOOLBAR1.load(); toolbar != 0) {
    korv::Post(EVT_REFRESH_USER_TOOLBAR, toolbar);
  }
}

}  // namespace toolbar
