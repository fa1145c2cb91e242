// What the menu tests share: an installation of their own in a temporary
// folder (a real SQLite database with the data module's schema, the data
// path's "system" folder for the per-user menu settings and language files,
// a logged-in user), menu definitions written to it as an administrator
// would, and a frame window on the test's thread, which is made a runtime
// thread for the test.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "menu/menu_manager.h"
#include "modules/qddf/file.h"
#include "modules/qddf/gv.h"
#include "modules/qddf/installation.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/view.h"
#include "platform/runtime/window.h"
#include "support/installation.h"

namespace menu::test {

// One row of SYSCONF as it is stored. Unset fields take the values most
// definitions have: a menu item of system position 7, shown, no toolbar.
struct Definition {
  std::string progid = "";
  std::string parent = "";
  std::string name = "";
  int menutype = kMenuTypeItem;
  int itempos = 0;
  std::string sortdesc = "";  // empty: the item number, so the read order is ITEMNO
  std::string sysmask = "0000001";
  int hidden = 0;
  std::string toolbar = "0";
  std::string defsetup = "0";
  std::string iconno = "0";
  std::string iconfile = "";
  std::string dllname = "qdtx";
  int dllprocno = 0;
  int funcno = 0;
  std::string type = "SM1";
};

using korv::test::Fixture;

// A view that draws nothing and remembers what it was asked to draw and
// which message boxes it was asked to show (answered with their default).
class RecordingView final : public korv::View {
 public:
  bool Interactive() const override { return false; }
  void Update(const korv::WindowChanges& changes) override {
    std::lock_guard lock(mutex_);
    batches_.push_back(changes);
  }
  std::int32_t MessageBox(const korv::MessageBoxRequest& request) override {
    std::lock_guard lock(mutex_);
    boxes_.push_back(request);
    return request.defaultButton;
  }
  void SetBusyCursor(bool) override {}

  std::vector<korv::MessageBoxRequest> Boxes() const {
    std::lock_guard lock(mutex_);
    return boxes_;
  }
  std::vector<korv::WindowChanges> Batches() const {
    std::lock_guard lock(mutex_);
    return batches_;
  }
  // Status zone 1 of `window` in every batch for it that changed its state.
  std::vector<std::string> StatusTexts(korv::WindowId window) const {
    std::vector<std::string> texts;
    for (const korv::WindowChanges& batch : Batches()) {
      if (batch.state.id == window && batch.stateChanged && !batch.state.statusZones.empty()) {
        texts.push_back(batch.state.statusZones[0].text);
      }
    }
    return texts;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<korv::WindowChanges> batches_;
  std::vector<korv::MessageBoxRequest> boxes_;
};

class MenuInstallationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    korv::AdoptCurrentThread();
    view_ = std::make_shared<RecordingView>();
    korv::InstallView(view_);
    database_ = folder_.filePath("korvalin.db").toStdString();
    ASSERT_EQ(qddf::CreateSchema(database_), qddf::kOk);
    qddf::SetDatabaseFile(database_);
    qddf::SetBusyTimeout(std::chrono::milliseconds(2000));
    dataPath_ = folder_.filePath("data").toStdString() + "/";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dataPath_ + "system")));
    GV::CSYSTEM.SysDataPath = dataPath_;
    GV::CSYSTEM.SysUserId = "anna";
    MenuManager.Construct();
    frame_.SetStatusZones({-1, 90, 52});
    frame_.Open();
  }
  void TearDown() override {
    frame_.Close();
    MenuManager.Destruct();
    MenuManager.SYSTEMSELECTED = {};
    korv::test::ForgetInstallation();
    korv::InstallView(nullptr);
  }

  void Execute(const std::string& sql) { korv::test::ExecuteSql(database_, sql); }

  void Define(const std::vector<Definition>& definitions) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database_.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(
                  db,
                  "INSERT INTO sysconf (type, progid, sortdesc, name, sysmask, iconfile, dllname, "
                  "parentid, menutype, hidden, itempos, funcno, dllprocno, iconno, toolbar, defsetup) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  -1, &insert, nullptr),
              SQLITE_OK);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const Definition& d : definitions) {
      const auto text = [&](int index, const std::string& value) {
        sqlite3_bind_text(insert, index, value.c_str(), -1, SQLITE_TRANSIENT);
      };
      text(1, d.type);
      text(2, d.progid);
      text(3, d.sortdesc.empty() ? d.progid : d.sortdesc);
      text(4, d.name);
      text(5, d.sysmask);
      text(6, d.iconfile);
      text(7, d.dllname);
      text(8, d.parent);
      sqlite3_bind_int(insert, 9, d.menutype);
      sqlite3_bind_int(insert, 10, d.hidden);
      sqlite3_bind_int(insert, 11, d.itempos);
      sqlite3_bind_int(insert, 12, d.funcno);
      sqlite3_bind_int(insert, 13, d.dllprocno);
      text(14, d.iconno);
      text(15, d.toolbar);
      text(16, d.defsetup);
      EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE) << sqlite3_errmsg(db);
      sqlite3_reset(insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(insert);
    sqlite3_close(db);
  }

  // A menu template row switching `code` on or off.
  void Template(const std::string& code, const std::string& value) {
    Execute("INSERT INTO sysdef (type, code, value) VALUES ('TPL', '" + code + "', " + value + ")");
  }

  void WriteSystemFile(const std::string& name, const std::string& text) {
    std::ofstream out(dataPath_ + "system/" + name, std::ios::binary);
    out << text;
  }

  // What the frame's Open does: open the files, select position 7, build;
  // then the build's placement invariants are checked (debug builds).
  void Build() {
    MenuManager.OpenFiles();
    MenuManager.SYSTEMSELECTED[0] = 7;
    MenuManager.BuildMenus(frame_, "SM1", 10, MenuManager.SYSTEMSELECTED);
    MenuManager.AssertInvariants(frame_);
  }
  void Load(std::vector<std::int16_t> selected = {7}) {
    MenuManager.OpenFiles();
    MenuManager.LoadMenuItems(frame_, "SM1", static_cast<std::int32_t>(selected.size()), selected);
  }

  ItemQueue Items() const { return MenuManager.ITEMQ.Copy(); }
  TreeQueue Tree() const { return MenuManager.PROGMENUTREEQ.Copy(); }
  ToolbarQueue Toolbar() const { return MenuManager.TOOLBARQ.Copy(); }

  // The row of ITEMQ with this item number; a failed expectation when none.
  ItemRow Item(const std::string& itemNo) const {
    const ItemQueue items = Items();
    const std::size_t found = items.Find(&ItemRow::ITEMNO, itemNo);
    EXPECT_NE(found, korv::kNoPosition) << itemNo << " is not in ITEMQ";
    return found == korv::kNoPosition ? ItemRow{} : items.Get(found);
  }
  std::vector<std::string> ItemNumbers() const {
    std::vector<std::string> numbers;
    for (const ItemRow& row : Items()) numbers.push_back(row.ITEMNO.str());
    return numbers;
  }

  QTemporaryDir folder_;
  std::string database_;
  std::string dataPath_;
  std::shared_ptr<RecordingView> view_;
  korv::Window frame_{korv::WindowKind::Frame};
};

}  // namespace menu::test
