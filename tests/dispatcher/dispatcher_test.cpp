#include "dispatcher/dispatcher.h"
#include "modules/loader/module_loader.h"
#include "modules/qddf/gv.h"
#include "platform/runtime/command_line.h"
#include "platform/runtime/thread.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <mutex>
#include <string>
#include <vector>

namespace {

struct Call {
  std::string module;
  // Copies of the texts, as the caller's own may be gone by the time a test compares them.
  std::string first, second;
  // Sixteen bits wide, as the entry receives it, so a number that was cut shows up here.
  std::int16_t procedure;
  korv::ThreadNumber thread;
};

// Guards gCalls, since an entry may run on another thread than the test that reads the list.
std::mutex gMutex;
std::vector<Call> gCalls;

// An entry is not told its module's name, so each module gets an instantiation of its own. The
// names are arrays with static storage because a string literal cannot be a template argument.
template <const char* Name>
void Entry(const char* first, const char* second, std::int16_t procedure) {
  std::lock_guard lock(gMutex);
  gCalls.push_back({Name, first, second, procedure, korv::CurrentThreadNumber()});
}
void NoInit(korv::ErrorClass*, korv::INIClass*) {}
void NoKill() {}

constexpr char kQdtx[] = "QDTX";
constexpr char kQdtx3[] = "QDTX3";
constexpr char kQdr1[] = "QDR1";

class Dispatcher : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The folder is meant not to exist, so only the three modules registered below can answer.
    modules_ = new korv::ModuleLoader("/nonexistent");
    modules_->RegisterLinked("QDTX", &Entry<kQdtx>, &NoInit, &NoKill);
    modules_->RegisterLinked("QDTX3", &Entry<kQdtx3>, &NoInit, &NoKill);
    modules_->RegisterLinked("QDR1", &Entry<kQdr1>, &NoInit, &NoKill);
    app::SetDispatchTable(modules_);
  }
  void SetUp() override {
    std::lock_guard lock(gMutex);
    gCalls.clear();
  }
  // The copy is made under the lock, so a test can index it without holding the lock.
  std::vector<Call> Calls() {
    std::lock_guard lock(gMutex);
    return gCalls;
  }
  static korv::ModuleLoader* modules_;
};

korv::ModuleLoader* Dispatcher::modules_ = nullptr;

TEST_F(Dispatcher, ModuleNamesAreMatchedInLowerCaseWithoutTrailingBlanks) {
  // Trailing blanks are dropped, but a leading one stays and makes the name unknown.
  const struct {
    const char* name;
    std::int32_t procedure;
    const char* module;  // nullptr: nothing runs
    std::int16_t arrives;
  } cases[] = {
      {"qdtx", 12, "QDTX", 12},          {"QDTX", 12, "QDTX", 12},
      {"QdTx3", 30, "QDTX3", 30},        {"qdtx                ", 5, "QDTX", 5},
      {" qdtx", 5, nullptr, 0},          {"qdtx9", 5, nullptr, 0},
      {"qdr1", 70000, "QDR1", 4464},      // 70000 = 0x11170: the low 16 bits
      {"qdr1", 0x18000, "QDR1", -32768},  // the low 16 bits taken as a signed number
      {"qdr1", -1, "QDR1", -1},
  };
  for (const auto& c : cases) {
    SetUp();
    app::RunModuleProc(c.name, c.procedure);
    const std::vector<Call> calls = Calls();
    if (!c.module) {
      EXPECT_TRUE(calls.empty()) << "'" << c.name << "'";
      continue;
    }
    ASSERT_EQ(calls.size(), 1u) << "'" << c.name << "'";
    EXPECT_EQ(calls[0].module, c.module);
    EXPECT_EQ(calls[0].procedure, c.arrives) << c.procedure;
    EXPECT_EQ(calls[0].first, "");
    EXPECT_EQ(calls[0].second, "");
  }
}

TEST_F(Dispatcher, StartupValuesOpenTheirFunctionAndNothingElse) {
  // Values are compared as texts, not as numbers: 21 opens procedure 30 of QDTX3, while 021 and 21
  // after a blank open nothing.
  const struct {
    const char* value;
    const char* module;
    std::int16_t procedure;
  } cases[] = {
      {"1", "QDTX", 1},   {"2", "QDTX", 200},  {"3", "QDTX", 53},   {"10", "QDTX", 2},
      {"20", "QDTX", 14}, {"21", "QDTX3", 30}, {"22", "QDTX3", 31}, {"23", "QDTX3", 3},
      {"24", nullptr, 0}, {"021", nullptr, 0}, {" 21", nullptr, 0}, {"", nullptr, 0},
  };
  for (const auto& c : cases) {
    SetUp();
    std::vector<std::string> arguments;
    // The empty case stands for a command line without any startup argument.
    if (*c.value) arguments.push_back(std::string("startup=") + c.value);
    app::RunStartupShortcutFor(korv::CommandLine("korvapp", arguments));
    const std::vector<Call> calls = Calls();
    if (!c.module) {
      EXPECT_TRUE(calls.empty()) << "'" << c.value << "'";
      continue;
    }
    ASSERT_EQ(calls.size(), 1u) << "'" << c.value << "'";
    EXPECT_EQ(calls[0].module, c.module);
    EXPECT_EQ(calls[0].procedure, c.procedure);
  }
}

TEST_F(Dispatcher, SendMailPassesTheMailListAndMessage) {
  qdsub1::COMMANDLINEGROUP group{};
  group.CMD_FN = "sendmail";
  app::StartSendMailFor(
      group, korv::CommandLine("korvapp", {"maillist=a@example.com;b@example.com", "mailmsg=Hello"}));
  group.CMD_FN = "GENINV";
  app::StartSendMailFor(group, korv::CommandLine("korvapp", {"maillist=x"}));
  group.CMD_FN = "SENDMAIL";
  app::StartSendMailFor(group, korv::CommandLine("korvapp", {}));
  const std::vector<Call> calls = Calls();
  // Three starts leave two calls: GENINV makes none, so the second one comes from SENDMAIL without
  // arguments.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].module, "QDTX");
  EXPECT_EQ(calls[0].procedure, 500);
  EXPECT_EQ(calls[0].first, "a@example.com;b@example.com");
  EXPECT_EQ(calls[0].second, "Hello");
  EXPECT_EQ(calls[1].first, "") << "no mail list on the command line: two empty texts";
  EXPECT_EQ(calls[1].second, "");
}

TEST_F(Dispatcher, TheCalculatorRunsOnAThreadOfItsOwnAndTheCallReturnsAtOnce) {
  QTemporaryDir folder;
  const QString marker = folder.filePath("ran");
  const QString script = folder.filePath("calculator.sh");
  QFile file(script);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The pause comes before the marker, so a marker still missing right after the call shows that
  // the call did not wait for the script.
  file.write(("#!/bin/sh\nsleep 0.2\ntouch '" + marker + "'\n").toUtf8());
  file.close();
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QFile ini(folder.filePath("korvalin.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write(("[Programs]\nCalculator=" + script + "\n").toUtf8());
  ini.close();
  GV::CSYSTEM.SysIniFile = folder.filePath("korvalin.ini").toStdString();

  app::RunModuleProc("Calculator", 123);
  EXPECT_FALSE(QFile::exists(marker)) << "the call does not wait for the calculator";
  EXPECT_TRUE(Calls().empty()) << "no module is called for it";
  // Waiting also keeps the temporary folder in place until the script has made its marker there.
  EXPECT_TRUE(korv::test::WaitUntil([&] { return QFile::exists(marker); }));
  // The setting is global, and the file it names goes away with the folder.
  GV::CSYSTEM.SysIniFile.clear();
}

}  // namespace
