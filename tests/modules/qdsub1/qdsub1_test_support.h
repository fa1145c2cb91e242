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
#include "platform/runtime/view.h"
#include "platform/runtime/window.h"
#include "support/installation.h"
#include "support/person_view.h"
#include "support/wait.h"

namespace qdsub1::test {

using korv::test::Answer;
using korv::test::Fixture;
using korv::test::ForgetUser;
using korv::test::PersonView;
using korv::test::Press;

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

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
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
    korv::test::ForgetInstallation();
  }

  // SQL on a connection of its own, as an administrator's tool would run it.
  void Execute(const std::string& sql) { korv::test::ExecuteSql(qddf::DatabaseFile(), sql); }

  fs::path UserIni(const std::string& user) const { return home_ / "data" / "users" / (user + ".ini"); }

  QTemporaryDir folder_;
  fs::path home_;
  korv::ThreadNumber mainThread_ = 0;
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
  run.thread =
      korv::StartThread([state, program, userId, password, company,
                         title] { state->result.store(LOGIN(title, program, userId, password, company)); },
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
