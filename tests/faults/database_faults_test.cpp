// The disk failing under the data module: for every read, write, sync and
// lock step of a log-in, a menu load and a password change, that one step
// fails (failing_vfs.h), and the launcher must say the database failed,
// never crash, never leave half a record, and leave a database that passes
// SQLite's integrity check.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "failing_vfs.h"
#include "menu/menu_loader.h"
#include "menu/menu_manager.h"
#include "modules/qddf/file.h"
#include "modules/qddf/gv.h"
#include "modules/qddf/installation.h"
#include "modules/qddf/result.h"
#include "modules/qddf/system.h"
#include "modules/qdsub1/login.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/view.h"
#include "platform/runtime/window.h"
#include "support/child_process.h"
#include "support/installation.h"

namespace {

namespace fs = std::filesystem;
using korv::test::FailingVfs;
using korv::test::FileOperation;

constexpr const char* kTitle = "Korvalin Professional - Login";
constexpr const char* kUser = "DEMO";
constexpr const char* kPassword = "demo";
// Must differ from kPassword: the password test tells the old record from the new one by which of
// the two works.
constexpr const char* kNewPassword = "Changed-Password-7";
constexpr const char* kCompany = "DEMO01";
constexpr std::int16_t kFramePosition = 7;

// Draws nothing; keeps the texts of the message boxes it was asked for, each
// answered with its default button.
class BoxRecordingView final : public korv::View {
 public:
  bool Interactive() const override { return false; }
  void Update(const korv::WindowChanges&) override {}
  std::int32_t MessageBox(const korv::MessageBoxRequest& request) override {
    // The lock lets a message box be recorded on one thread while the texts are taken on another.
    std::lock_guard lock(mutex_);
    texts_.push_back(request.text);
    return request.defaultButton;
  }
  void SetBusyCursor(bool) override {}
  std::vector<std::string> TakeTexts() {
    std::lock_guard lock(mutex_);
    // Taking the texts also empties the list, so each run sees only its own message boxes.
    return std::exchange(texts_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> texts_;
};

// What one run of an operation left, judged against the run without a fault.
struct Verdict {
  // Sound unless a judge says otherwise; `why` is printed only for a run that is not.
  bool sound = true;
  std::string why;
};

class DatabaseFaults : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new QTemporaryDir;
    home_ = fs::path(folder_->path().toStdString()) / "demo";
    const korv::test::ChildRun admin =
        korv::test::RunChild(KORV_BIN_DIR "/korvadmin", {"init", home_.string(), "--demo"},
                             (fs::path(folder_->path().toStdString()) / "korvadmin.log").string());
    ASSERT_EQ(admin.status, 0) << admin.output;
    // Copied as soon as korvadmin has ended and before a test opens the database. Restore starts
    // every run from this copy.
    fs::copy_file(home_ / "korvalin.db", fs::path(folder_->path().toStdString()) / "pristine.db");
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  void SetUp() override {
    ASSERT_FALSE(home_.empty());
    // The shim goes in before the installation is set up, so that the database connections opened
    // later pass through it.
    shim_ = &FailingVfs::Install();
    shim_->Disarm();
    korv::AdoptCurrentThread();
    view_ = std::make_shared<BoxRecordingView>();
    korv::InstallView(view_);
    // Keeps the registry in the suite's temporary folder, away from the one of the user who runs
    // the tests.
    korv::Registry::SetRootForTesting((fs::path(folder_->path().toStdString()) / "registry").string());
    korv::SetResourceFolder(KORV_SOURCE_DIR "/resources");
    qddf::SetInstallationFolder(home_.string());
    ASSERT_EQ(GV::CSYSTEM.INIT(), qddf::kOk);
    database_ = qddf::DatabaseFile();
  }
  void TearDown() override {
    // Disarmed first, since a test that stopped early may have left a fault armed, and it would
    // then strike during the clean-up.
    shim_->Disarm();
    korv::test::ForgetInstallation();
    korv::InstallView(nullptr);
  }

  // The database as korvadmin made it, with no journal left beside it.
  void Restore() {
    // The files must be closed before the database is overwritten: a connection kept open would go
    // on with pages and locks that belong to the old content.
    qddf::CloseThreadFiles();
    korv::test::ForgetUser();
    // SQLite would take a leftover journal for an interrupted transaction and play it into the
    // fresh copy, which would damage it. Removing a file that is not there is no error.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) fs::remove(database_ + suffix);
    fs::copy_file(fs::path(folder_->path().toStdString()) / "pristine.db", database_,
                  fs::copy_options::overwrite_existing);
  }

  // SQLite's own check of the whole file, on a connection of its own.
  std::string IntegrityCheck() const {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(database_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* check = nullptr;
      if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
          sqlite3_step(check) == SQLITE_ROW) {
        result = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
      } else {
        // Copied into the string before the statement and the connection are closed, because
        // SQLite owns the message.
        result = sqlite3_errmsg(db);
      }
      sqlite3_finalize(check);
    }
    // Also needed when opening failed, since SQLite usually hands out a handle even then; closing
    // a null one does nothing.
    sqlite3_close(db);
    return result;
  }

  // Runs `operation` once without a fault, then once for every N with the
  // Nth operation of each kind failing; `judge` says whether what a run left
  // is sound. Returns the number of faults injected.
  template <typename Operation, typename Judge>
  std::int64_t EveryFault(const char* what, Operation operation, Judge judge) {
    std::int64_t injected = 0;
    std::string perKind;
    for (const FileOperation kind : korv::test::kFileOperations) {
      const std::int64_t before = injected;
      // The counting run starts from the same copy as the runs with a fault, so step n here is
      // step n there. If it counts 3 reads, three runs follow, with the first, second and third
      // read failing.
      Restore();
      shim_->Disarm();
      operation();
      const std::int64_t steps = shim_->Count(kind);
      for (std::int64_t n = 1; n <= steps; ++n) {
        Restore();
        // Armed only after Restore, whose closing of files could otherwise use up the fault meant
        // for the operation.
        shim_->Arm(kind, n);
        operation();
        // Asked before disarming. A run may take another path and end without reaching step n, and
        // then it is judged but not counted as a fault.
        const bool failed = shim_->Failed();
        shim_->Disarm();
        // Closes the connections of the failed run, so that the judge and the integrity check see
        // what is in the file and not what a connection still remembers. The shim is already
        // disarmed, so their own reads do not fail.
        qddf::CloseThreadFiles();
        if (failed) ++injected;
        const std::string context = std::string(what) + ", " + korv::test::NameOf(kind) + " " +
                                    std::to_string(n) + " of " + std::to_string(steps) + " failing";
        const Verdict verdict = judge(failed);
        EXPECT_TRUE(verdict.sound) << context << ": " << verdict.why;
        EXPECT_EQ(IntegrityCheck(), "ok") << context;
        // Stops at the first unsound run, as one cause would probably fail a long series of steps.
        if (HasFailure()) return injected;
      }
      perKind += std::string(perKind.empty() ? "" : ", ") + korv::test::NameOf(kind) + " " +
                 std::to_string(injected - before);
    }
    std::printf("%s: %lld faults injected (%s)\n", what, static_cast<long long>(injected), perKind.c_str());
    return injected;
  }

  static QTemporaryDir* folder_;
  static fs::path home_;
  FailingVfs* shim_ = nullptr;
  std::shared_ptr<BoxRecordingView> view_;
  std::string database_;
};

QTemporaryDir* DatabaseFaults::folder_ = nullptr;
fs::path DatabaseFaults::home_;

TEST_F(DatabaseFaults, ALogInEitherLogsInOrSaysTheCheckFailed) {
  qdsub1::LoginResult result = qdsub1::kLoggedIn;
  const auto logIn = [&] {
    result = qdsub1::LOGIN(kTitle, qdsub1::kCommandJobProgram, kUser, kPassword, kCompany);
  };
  // The judge does not ask whether a fault struck, because a log-in may get over one and still
  // succeed. Success and kLoginFailed are both accepted; any other result is not.
  const std::int64_t injected = EveryFault("log-in", logIn, [&](bool) {
    if (result == qdsub1::kLoggedIn || result == qdsub1::kLoginFailed) return Verdict{};
    // A refusal would blame the person for the disk.
    return Verdict{false, "LOGIN gave " + std::to_string(result)};
  });
  // Without this the test would pass if the shim were never reached and no step were counted.
  EXPECT_GT(injected, 0);
}

TEST_F(DatabaseFaults, AMenuLoadEitherReadsTheWholeMenuOrSaysTheDatabaseFailed) {
  GV::CSYSTEM.SysUserId = kUser;
  GV::CSYSTEM.SysDataPath = (home_ / "data").string() + "/";
  menu::MenuManager.Construct();
  korv::Window frame(korv::WindowKind::Frame);
  frame.SetStatusZones({-1, 90, 52});
  frame.Open();
  std::vector<std::string> loaded;
  std::vector<std::string> said;
  const auto load = [&] {
    // Set again for each run, because Restore calls ForgetUser before it; the files it closed are
    // opened again on the next line.
    GV::CSYSTEM.SysUserId = kUser;
    menu::MenuManager.OpenFiles();
    menu::MenuManager.SYSTEMSELECTED = {};
    menu::MenuManager.SYSTEMSELECTED[0] = kFramePosition;
    menu::MenuManager.LoadMenuItems(frame, "SM1", static_cast<std::int32_t>(menu::kSystemSelectedEntries),
                                    menu::MenuManager.SYSTEMSELECTED);
    // Taken straight after the load, so the boxes belong to this run and not to a later one.
    said = view_->TakeTexts();
    loaded.clear();
    menu::MenuManager.ITEMQ.Read([&](const menu::ItemQueue& items) {
      // Queue entries are numbered from 1 up to and including Records().
      for (std::size_t i = 1; i <= items.Records(); ++i) {
        const menu::ItemRow& row = items.Get(i);
        // Joining the fields makes each row one string, so whole menus can be compared with == and
        // single rows looked up in a set.
        loaded.push_back(row.ITEMNO.str() + "|" + row.MENUNAME.str() + "|" + row.DLLNAME.str() + "|" +
                         std::to_string(row.DLLPROCNO));
      }
    });
  };
  Restore();
  load();
  const std::vector<std::string> whole = loaded;
  // The run without a fault is the measure for all others, so it has to hold a real menu: compared
  // with an empty one, an empty load would pass.
  ASSERT_GT(whole.size(), 50u);
  const std::set<std::string> known(whole.begin(), whole.end());

  const std::int64_t injected = EveryFault("menu load", load, [&](bool) {
    for (const std::string& row : loaded) {
      if (!known.count(row)) return Verdict{false, "a row that is in no definition: " + row};
    }
    // Compares only the beginning, so the message may go on with details.
    const bool told = std::any_of(said.begin(), said.end(), [](const std::string& text) {
      return text.starts_with(menu::kMenusIncompleteText);
    });
    // If the whole menu had 60 rows, 60 without a message are sound, and so are 40 with one, while
    // 40 without a message fail. A message beside all 60 is accepted too. The comparison covers
    // order and number, which the lookup in `known` does not.
    if (loaded == whole && !told) return Verdict{};
    // Loaded short, the person is told; told, what was read stays.
    if (told) return Verdict{};
    return Verdict{false, std::to_string(loaded.size()) + " of " + std::to_string(whole.size()) +
                              " entries loaded and nobody is told the database failed"};
  });
  EXPECT_GT(injected, 0);
  frame.Close();
  menu::MenuManager.Destruct();
  menu::MenuManager.SYSTEMSELECTED = {};
}

TEST_F(DatabaseFaults, APasswordChangeLandsWholeOrNotAtAll) {
  std::int32_t stored = qddf::kOk;
  const auto change = [&] { stored = qddf::StoreUser(kUser, kNewPassword, true); };
  const std::int64_t injected = EveryFault("password change", change, [&](bool) {
    // A new object on a restored disk checks both passwords against what was really written,
    // whatever StoreUser reported.
    qddf::CDRXSYSTEM system;
    const bool oldWorks = system.CHECKPASSWORDA(kUser, kPassword) == qddf::kOk;
    const bool newWorks = system.CHECKPASSWORDA(kUser, kNewPassword) == qddf::kOk;
    // The check above opened files again; they are closed before the integrity check opens its own
    // connection.
    qddf::CloseThreadFiles();
    // Exactly one password must work. If neither does, the record was damaged or lost; if both do,
    // the check itself cannot be relied on.
    if (oldWorks == newWorks)
      return Verdict{false, "old password works: " + std::to_string(oldWorks) +
                                ", new password works: " + std::to_string(newWorks)};
    // Only this direction is an error. A change reported as failed may still have landed, when the
    // fault struck after the data was written, and the person can then log in with the new
    // password.
    if (stored == qddf::kOk && !newWorks)
      return Verdict{false, "reported stored, but the new password fails"};
    return Verdict{};
  });
  EXPECT_GT(injected, 0);
}

}  // namespace
