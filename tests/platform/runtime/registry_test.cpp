/*
 * Exercises a settings store that is addressed by registry-style paths and kept in one file per
 * product. The fixture moves the store into a temporary folder before each test; the tests write
 * with Put, read with Get and look into the file itself where the stored form matters. The last
 * two tests place a lock file beside the store to see when a write must give way and when it may
 * take the lock over.
 */
#include "platform/runtime/registry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korv {
namespace {

// The second and third parts choose the folder and the file of the store; what follows them
// becomes the section inside that file.
constexpr const char* kPreferences = "Software\\Vrim Software\\Korvalin\\UserPreference";

// Every test gets its own store folder, so nothing reaches the real
// ~/.config or registry and no test sees another's values.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so without a temporary folder no test
    // writes to a store outside it.
    ASSERT_TRUE(dir_.isValid());
    Registry::SetRootForTesting(dir_.path().toStdString());
  }

  // Where the store keeps Software\Vrim Software\Korvalin once moved into a
  // folder (Windows then uses an .ini file instead of the registry).
  std::string StoreFile() const {
#ifdef Q_OS_WIN
    return dir_.filePath("Vrim Software/Korvalin.ini").toStdString();
#else
    return dir_.filePath("Vrim Software/Korvalin.conf").toStdString();
#endif
  }

  std::string StoreText() const {
    QFile file(QString::fromStdString(StoreFile()));
    // EXPECT is used because ASSERT cannot return from a function with a result. If the file does
    // not open, the text is empty and the searches in it fail.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << StoreFile();
    return file.readAll().toStdString();
  }

  QTemporaryDir dir_;
};

TEST_F(RegistryTest, TheFirstValueOfAFreshStoreIsKept) {
  // A new profile: not even the settings folder exists yet.
  const QString fresh = dir_.filePath("profile/config");
  Registry::SetRootForTesting(fresh.toStdString());
  ASSERT_TRUE(Registry::Put(kPreferences, "AutoCheckEmailCode", "S"));
  // Both values are read only after the second write, so a first value lost while the folder was
  // being made would show.
  ASSERT_TRUE(Registry::Put(kPreferences, "AutoCheckEmailTime", "30"));
  EXPECT_EQ(Registry::Get(kPreferences, "AutoCheckEmailCode"), "S");
  EXPECT_EQ(Registry::Get(kPreferences, "AutoCheckEmailTime"), "30");
#ifndef Q_OS_WIN
  EXPECT_TRUE(QFile::exists(fresh + "/Vrim Software/Korvalin.conf"));
#endif
}

TEST_F(RegistryTest, TextValuesRoundTripExactly) {
  // Most of these mean something in an .ini file: commas make lists, backslashes start escapes, a
  // leading @ marks a typed value, and outer blanks may be trimmed. The empty text must come back
  // as an empty value, not as a missing one. One name serves for all, so each Put also replaces
  // the value before it.
  const std::string values[] = {
      "plain",
      "a,b,c",
      "1, 2",
      "C:\\Program Files\\Korvalin\\",
      "\\\\fileserver\\crm$",
      "",
      "  padded  ",
      "\"quoted\"",
      "@Variant(0)",
      "#hash;semi=equals",
      "two\nlines",
      "true",
      "42",
      "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC",
  };
  for (const std::string& value : values) {
    SCOPED_TRACE(value);
    ASSERT_TRUE(Registry::Put(kPreferences, "Value", value));
    EXPECT_EQ(Registry::Get(kPreferences, "Value"), value);
  }
}

TEST_F(RegistryTest, PutReachesTheProductFileAtOnce) {
  ASSERT_TRUE(Registry::Put(kPreferences, "LastUser", "ana"));
  EXPECT_EQ(Registry::Location(kPreferences),
            QDir::toNativeSeparators(QString::fromStdString(StoreFile())).toStdString());
  // Reads the file straight after Put, because QSettings by itself may hold a change back and
  // write it later.
  const std::string text = StoreText();
  EXPECT_NE(text.find("[UserPreference]"), std::string::npos) << text;
  EXPECT_NE(text.find("LastUser=ana"), std::string::npos) << text;
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheStoredSpelling) {
  ASSERT_TRUE(Registry::Put(kPreferences, "LastUser", "ana"));
  EXPECT_EQ(Registry::Get("SOFTWARE\\vrim software\\KORVALIN\\userpreference", "lastuser"), "ana");

  // Writing in another spelling must change the existing entry. A second entry or a second folder
  // would split the settings.
  ASSERT_TRUE(Registry::Put("software\\VRIM SOFTWARE\\korvalin\\USERPREFERENCE", "LASTUSER", "bo"));
  EXPECT_EQ(Registry::Get(kPreferences, "LastUser"), "bo");
  const std::string text = StoreText();
  EXPECT_NE(text.find("LastUser=bo"), std::string::npos) << text;
  EXPECT_EQ(text.find("LASTUSER"), std::string::npos) << text;
  EXPECT_FALSE(QDir(dir_.filePath("VRIM SOFTWARE")).exists());

  ASSERT_TRUE(Registry::Remove(kPreferences, "lastUSER"));
  EXPECT_EQ(Registry::Get(kPreferences, "LastUser"), std::nullopt);
  // Removing a value that is already gone counts as success.
  EXPECT_TRUE(Registry::Remove(kPreferences, "LastUser"));
}

TEST_F(RegistryTest, SubKeysKeepTheirOwnValues) {
  const std::string modules = "Software\\Vrim Software\\Korvalin\\Modules";
  const std::string mail = modules + "\\Mail";
  // The same value name is used in a key, in its subkey and in the same section of another
  // product's file, so any mix-up returns the wrong one of the three texts.
  ASSERT_TRUE(Registry::Put(modules, "Server", "modules"));
  ASSERT_TRUE(Registry::Put(mail, "Server", "mail"));
  ASSERT_TRUE(Registry::Put("Software\\Vrim Software\\Reports\\Modules", "Server", "reports"));
  EXPECT_EQ(Registry::Get(modules, "Server"), "modules");
  // A trailing backslash on the key path makes no difference.
  EXPECT_EQ(Registry::Get(mail + "\\", "server"), "mail");
  EXPECT_EQ(Registry::Get("Software\\Vrim Software\\Reports\\Modules", "Server"), "reports");
}

TEST_F(RegistryTest, MissingOrInvalidNames) {
  EXPECT_EQ(Registry::Get(kPreferences, "Nothing"), std::nullopt);
  EXPECT_EQ(Registry::Get("Software\\Vrim Software\\Korvalin\\NoSuchKey", "Nothing"), std::nullopt);
  // A slash separates groups in QSettings, so a value named "A/B" would otherwise land as B in a
  // group A.
  const struct {
    const char* keyPath;
    const char* valueName;
  } invalid[] = {
      {"Hardware\\Vrim Software\\Korvalin", "Value"},  // only Software is ours
      {"Software\\Vrim Software", "Value"},            // no application
      {"Software\\Vrim Software\\Korvalin\\A/B", "Value"},
      {kPreferences, "A/B"},
      {kPreferences, "A\\B"},
      {kPreferences, ""},
  };
  for (const auto& c : invalid) {
    SCOPED_TRACE(std::string(c.keyPath) + " : " + c.valueName);
    // Put has to refuse and Get has to find nothing, so a bad name cannot quietly end up under
    // some other one.
    EXPECT_FALSE(Registry::Put(c.keyPath, c.valueName, "v"));
    EXPECT_EQ(Registry::Get(c.keyPath, c.valueName), std::nullopt);
  }
}

// QSettings on its own also reads an organisation-wide file and the
// system-wide /etc/xdg ones; the current user's store must not.
TEST_F(RegistryTest, OnlyTheProductsOwnFileIsRead) {
  // Lies where QSettings looks for the organisation's fallback and uses the same section, so a
  // fallback read would return "leaked".
  QFile shared(dir_.filePath("Vrim Software.conf"));
  ASSERT_TRUE(shared.open(QIODevice::WriteOnly));
  shared.write("[UserPreference]\nShared=leaked\n");
  shared.close();
  ASSERT_TRUE(Registry::Put(kPreferences, "Own", "mine"));
  EXPECT_EQ(Registry::Get(kPreferences, "Shared"), std::nullopt);
}

// The frame and both toolbars read and save their places in the same
// product file at the same moments (start-up, closing).
TEST_F(RegistryTest, ThreadsUsingTheSameFileAtOnceKeepEveryValue) {
  constexpr int kThreads = 4;
  constexpr int kValues = 20;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      const std::string key = std::string(kPreferences) + "\\Toolbar" + std::to_string(t);
      for (int v = 0; v < kValues; ++v) {
        const std::string name = "Place" + std::to_string(v);
        // The number tells both thread and place: thread 2, place 7 stores 207. Since places stay
        // below 100, no two threads store the same number, and a value that lands in the wrong
        // section is noticed.
        Registry::Put(key, name, std::to_string(t * 100 + v));
        // Nobody stores this value; the read is there to mix readers of the file with its writers.
        Registry::Get(kPreferences, "Shared");
      }
    });
  }
  // All writers must have ended before the 80 values are checked.
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (int t = 0; t < kThreads; ++t) {
    const std::string key = std::string(kPreferences) + "\\Toolbar" + std::to_string(t);
    for (int v = 0; v < kValues; ++v) {
      EXPECT_EQ(Registry::Get(key, "Place" + std::to_string(v)), std::to_string(t * 100 + v))
          << "Toolbar" << t << " Place" << v;
    }
  }
}

}  // namespace
}  // namespace korv

namespace korv {
namespace {

// The lines of a lock file as QLockFile writes them for this process (its
// id, program name, machine name, ...), with the id or the machine replaced.
QByteArray LockFileText(const QString& folder, std::optional<qint64> pid, std::optional<QByteArray> host) {
  const QString scratch = folder + "/sample.lock";
  QByteArray text;
  {
    // A real lock supplies the text, so the other lines are what QLockFile expects. It is read
    // inside this block because the lock file is removed when `sample` goes.
    QLockFile sample(scratch);
    EXPECT_TRUE(sample.lock());
    QFile file(scratch);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    text = file.readAll();
  }
  QList<QByteArray> lines = text.split('\n');
  if (pid) lines[0] = QByteArray::number(*pid);
  if (host) lines[2] = *host;
  return lines.join('\n');
}

void WriteLock(const std::string& store, const QByteArray& text) {
  QFile lock(QString::fromStdString(store + ".lock"));
  ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
  lock.write(text);
}

TEST_F(RegistryTest, AWriteWhileAnotherMachineHoldsTheLockFailsAndSaysWhoHoldsIt) {
  // Creates the folder the lock file goes into, and the value that must outlive the refused write.
  ASSERT_TRUE(Registry::Put(kPreferences, "LastUser", "ana"));
  // The id in this lock is that of the running test, but under another machine's name it cannot be
  // checked here, so the lock has to be respected.
  WriteLock(StoreFile(), LockFileText(dir_.path(), std::nullopt, QByteArray("branch-office-pc")));

  std::string problem;
  EXPECT_FALSE(Registry::Put(kPreferences, "LastUser", "bob", &problem));
  EXPECT_NE(problem.find("the settings store " + StoreFile() + " is locked by"), std::string::npos)
      << problem;
  EXPECT_NE(problem.find("on branch-office-pc"), std::string::npos) << problem;
  // Reading still works while the other machine's lock is in place.
  EXPECT_EQ(Registry::Get(kPreferences, "LastUser"), "ana") << "the old value stands";
  EXPECT_TRUE(QFile::exists(QString::fromStdString(StoreFile() + ".lock")))
      << "another machine's lock is left alone";
}

TEST_F(RegistryTest, ALockLeftByAnEndedProcessOfThisMachineIsTakenOver) {
  ASSERT_TRUE(Registry::Put(kPreferences, "LastUser", "ana"));
  // The number of a process that has ended: one that has just run.
  QProcess ended;
  ended.start("true", {});
  ASSERT_TRUE(ended.waitForStarted());
  // The id has to be taken before waitForFinished, since QProcess gives 0 once the process has
  // ended.
  const qint64 pid = ended.processId();
  ASSERT_TRUE(ended.waitForFinished());
  ASSERT_GT(pid, 0);
  // The machine name stays this one's, so the store can find out that the process is gone and take
  // the lock.
  WriteLock(StoreFile(), LockFileText(dir_.path(), pid, std::nullopt));

  std::string problem;
  EXPECT_TRUE(Registry::Put(kPreferences, "LastUser", "bob", &problem)) << problem;
  EXPECT_EQ(Registry::Get(kPreferences, "LastUser"), "bob");
}

}  // namespace
}  // namespace korv
