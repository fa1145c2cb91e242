// What the services module's tests share: a real installation in a temporary
// folder (system INI file, SQLite database with users and companies, data
// folder, registry store), and a view that plays the person at the screen.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "modules/qddf/file.h"
#include "modules/qddf/gv.h"
#include "modules/qddf/installation.h"
#include "modules/qddf/result.h"
#include "modules/qdsub1/login.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/window.h"
#include "platform/view/view.h"
#include "support/wait.h"

namespace qdsub1::test {

namespace fs = std::filesystem;

inline constexpr std::chrono::milliseconds kDeadline{10000};

// Users of the test installation. carl is switched off.
inline constexpr const char* kAnn = "ann";
inline constexpr const char* kAnnPassword = "Ann-Secret-4711";
inline constexpr const char* kBob = "bob";
inline constexpr const char* kBobPassword = "Bob-Secret-0815";
inline constexpr const char* kCarl = "carl";
inline constexpr const char* kCarlPassword = "Carl-Secret-1234";
inline constexpr const char* kTitle = "Korvalin Professional - Login";
inline constexpr const char* kInteractiveProgram = "korvapp.exe";

inline std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(KORV_TEST_FIXTURES) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Clears what a log-in makes current, so each test starts with nobody logged in.
inline void ForgetUser() {
  GV::CSYSTEM.SysUserId.clear();
  GV::CSYSTEM.SysPassword.clear();
  GV::CSYSTEM.SysCompanyCode.clear();
  GV::CSYSTEM.SysCompanyName.clear();
  GV::USERINI.clear();
  GVACT::ENABLEALARM.store(0);
}

class InstallationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mainThread_ = korv::AdoptCurrentThread();
    ASSERT_TRUE(folder_.isValid());
    home_ = fs::path(folder_.path().toStdString());
    {
      std::ofstream ini(home_ / "korvalin.ini", std::ios::binary);
      ini << Fixture("korvalin.ini");
    }
    fs::create_directories(home_ / "data" / "users");
    qddf::SetInstallationFolder(home_.string());
    ASSERT_EQ(GV::CSYSTEM.INIT(), qddf::kOk);
    ASSERT_EQ(qddf::CreateSchema(qddf::DatabaseFile()), qddf::kOk);
    ASSERT_EQ(qddf::StoreUser(kAnn, kAnnPassword, true), qddf::kOk);
    ASSERT_EQ(qddf::StoreUser(kBob, kBobPassword, true), qddf::kOk);
    ASSERT_EQ(qddf::StoreUser(kCarl, kCarlPassword, false), qddf::kOk);
    Execute(Fixture("companies.sql"));
    korv::Registry::SetRootForTesting((home_ / "registry").string());
    korv::SetResourceFolder(std::string(KORV_TEST_FIXTURES) + "/../../../../resources");
    ForgetUser();
  }

  void TearDown() override {
    korv::InstallView(nullptr);
    qddf::CloseThreadFiles();
    ForgetUser();
    qddf::SetDatabaseFile({});
    qddf::SetInstallationFolder({});
  }

  // SQL on a connection of its own, as an administrator's tool would run it.
  void Execute(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(qddf::DatabaseFile().c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int code = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    const std::string text = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(code, SQLITE_OK) << text;
  }

  fs::path UserIni(const std::string& user) const { return home_ / "data" / "users" / (user + ".ini"); }

  QTemporaryDir folder_;
  fs::path home_;
  korv::ThreadNumber mainThread_ = 0;
};

// How the person leaves the log-in window after filling it in.
enum class Press { Ok, Cancel, Escape, CloseBox };

struct Answer {
  std::string userId;
  std::string password;
  std::string company;
  Press press = Press::Ok;
};

// The person at the screen: a view that says a person is there and, each
// time the log-in window is shown or a message box in front of it is
// answered, types the next answer of its script into the three entries and
// presses a button, as the Qt view would report it. Entries and buttons are
// found the way a person finds them: entries from top to bottom, OK as the
// default button, Cancel as the cancel button.
class PersonView final : public korv::View {
 public:
  explicit PersonView(std::vector<Answer> script) : script_(script.begin(), script.end()) {}

  struct Seen {
    korv::WindowState state;
    std::map<korv::ControlNumber, korv::Control> controls;
    std::vector<std::string> primed;  // entry values when first shown, top to bottom
    bool shown = false;
    bool closed = false;
  };

  bool Interactive() const override { return true; }

  void Update(const korv::WindowChanges& changes) override {
    korv::WindowId act = 0;
    {
      std::lock_guard lock(mutex_);
      Seen& seen = windows_[changes.state.id];
      seen.state = changes.state;
      for (const korv::Control& control : changes.controls) seen.controls[control.number] = control;
      for (korv::ControlNumber removed : changes.removed) seen.controls.erase(removed);
      if (changes.closed) seen.closed = true;
      if (!seen.shown && !seen.closed && seen.state.visible && seen.state.kind == korv::WindowKind::Dialog) {
        seen.shown = true;
        for (const korv::Control* entry : EntriesLocked(seen)) seen.primed.push_back(entry->value);
        dialog_ = changes.state.id;
        act = dialog_;
      }
    }
    if (act != 0) Act(act);
  }

  std::int32_t MessageBox(const korv::MessageBoxRequest& request) override {
    korv::WindowId dialog = 0;
    {
      std::lock_guard lock(mutex_);
      messages_.push_back(request);
      dialog = dialog_;
    }
    if (dialog != 0) Act(dialog);
    return korv::BUTTON_OK;
  }

  void SetBusyCursor(bool) override {}

  std::vector<korv::MessageBoxRequest> Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  std::vector<Seen> Dialogs() const {
    std::lock_guard lock(mutex_);
    std::vector<Seen> dialogs;
    for (const auto& [id, seen] : windows_) {
      if (seen.state.kind == korv::WindowKind::Dialog) dialogs.push_back(seen);
    }
    return dialogs;
  }
  std::size_t AnswersLeft() const {
    std::lock_guard lock(mutex_);
    return script_.size();
  }
  // True when the window asked for more answers than the script had; the
  // window was then closed so the test could end.
  bool RanOutOfAnswers() const { return ranOut_.load(); }

 private:
  static std::vector<const korv::Control*> EntriesLocked(const Seen& seen) {
    std::vector<const korv::Control*> entries;
    for (const auto& [number, control] : seen.controls) {
      if (control.type == korv::ControlType::Entry) entries.push_back(&control);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const korv::Control* a, const korv::Control* b) { return a->rect.y < b->rect.y; });
    return entries;
  }

  void Act(korv::WindowId id) {
    std::optional<Answer> answer;
    std::vector<korv::ControlNumber> entries;
    korv::ControlNumber ok = 0;
    korv::ControlNumber cancel = 0;
    korv::ThreadNumber thread = 0;
    {
      std::lock_guard lock(mutex_);
      const Seen& seen = windows_[id];
      thread = seen.state.thread;
      for (const korv::Control* entry : EntriesLocked(seen)) entries.push_back(entry->number);
      for (const auto& [number, control] : seen.controls) {
        if (control.type != korv::ControlType::Button) continue;
        if (control.defaultButton) ok = number;
        if (control.cancelButton) cancel = number;
      }
      if (!script_.empty()) {
        answer = script_.front();
        script_.pop_front();
      }
    }
    if (!answer) {
      ranOut_.store(true);
      korv::PostEvent({korv::EVENT_CLOSEWINDOW, id, 0}, thread);
      return;
    }
    const std::string values[] = {answer->userId, answer->password, answer->company};
    korv::Window::WithWindow(id, [&](korv::Window& window) {
      for (std::size_t i = 0; i < entries.size() && i < 3; ++i) window.ApplyEntryFromView(entries[i], values[i]);
    });
    switch (answer->press) {
      case Press::Ok:
        korv::PostEvent({korv::EVENT_ACCEPTED, id, ok}, thread);
        break;
      case Press::Cancel:
        korv::PostEvent({korv::EVENT_ACCEPTED, id, cancel}, thread);
        break;
      case Press::Escape: {
        // Escape presses the cancel button; without one it closes a window that allows it.
        if (cancel != 0) {
          korv::PostEvent({korv::EVENT_ACCEPTED, id, cancel}, thread);
          break;
        }
        bool closes = false;
        korv::Window::WithWindow(id, [&](korv::Window& window) { closes = window.EscapeCloses(); });
        if (closes) korv::PostEvent({korv::EVENT_CLOSEWINDOW, id, 0}, thread);
        break;
      }
      case Press::CloseBox:
        korv::PostEvent({korv::EVENT_CLOSEWINDOW, id, 0}, thread);
        break;
    }
  }

  mutable std::mutex mutex_;
  std::deque<Answer> script_;
  std::map<korv::WindowId, Seen> windows_;
  std::vector<korv::MessageBoxRequest> messages_;
  korv::WindowId dialog_ = 0;
  std::atomic<bool> ranOut_{false};
};

// LOGIN run on a runtime thread of its own, with a deadline: a window that
// never ends is closed and the test fails instead of hanging.
struct ThreadedLogin {
  LoginResult result = kLoginFailed;
  korv::ThreadNumber thread = 0;
  bool ended = false;
};

inline ThreadedLogin RunLoginOnThread(std::string program, std::string userId, std::string password,
                                      std::string company, std::string title = kTitle) {
  struct State {
    std::atomic<std::int32_t> result{-1};
  };
  auto state = std::make_shared<State>();
  ThreadedLogin run;
  run.thread = korv::StartThread(
      [state, program, userId, password, company, title] {
        state->result.store(LOGIN(title, program, userId, password, company));
      },
      256 * 1024);
  if (run.thread == 0) return run;
  run.ended = korv::WaitForThreadEnd(run.thread, kDeadline);
  if (!run.ended) {
    korv::Post(korv::EVENT_CLOSEWINDOW, run.thread);
    korv::WaitForThreadEnd(run.thread, kDeadline);
  }
  run.result = static_cast<LoginResult>(state->result.load());
  return run;
}

}  // namespace qdsub1::test
