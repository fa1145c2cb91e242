// What the data module's tests share: a real SQLite database in a temporary
// folder, made with the module's own schema and filled from a fixture.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include <sqlite3.h>

#include "modules/qddf/file.h"
#include "modules/qddf/installation.h"

namespace qddf::test {

inline constexpr std::chrono::seconds kDeadline{10};

inline std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(KORV_TEST_FIXTURES) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs SQL on a connection of its own, as an administrator's tool would.
inline void Execute(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  const int code = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  const std::string text = message ? message : "";
  sqlite3_free(message);
  sqlite3_close(db);
  ASSERT_EQ(code, SQLITE_OK) << text;
}

// A fresh database for one test, made the installation's database for the
// test's duration. The calling thread's files are closed at the end so the
// next test starts from scratch.
class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    path_ = folder_.filePath("korvalin.db").toStdString();
    ASSERT_EQ(CreateSchema(path_), kOk);
    SetDatabaseFile(path_);
    SetBusyTimeout(std::chrono::milliseconds(2000));
    SetPasswordCost(MinimumPasswordCost());
  }
  void TearDown() override {
    CloseThreadFiles();
    SetDatabaseFile({});
  }
  void Load(const std::string& fixture) { Execute(path_, Fixture(fixture)); }

  QTemporaryDir folder_;
  std::string path_;
};

// Lets two threads take turns step by step, with a deadline so a thread that
// fails cannot leave the other waiting for ever.
class Lockstep {
 public:
  // Counts `who`'s step and waits until the other thread has made as many.
  bool Step(int who) {
    std::unique_lock lock(mutex_);
    ++steps_[who];
    changed_.notify_all();
    return changed_.wait_for(lock, kDeadline, [&] { return steps_[1 - who] >= steps_[who]; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int steps_[2] = {0, 0};
};

}  // namespace qddf::test
