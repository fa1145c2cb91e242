// What the data module's tests share: a real database made with the module's
// own schema and filled from a fixture, on each engine: an SQLite file in a
// temporary folder, and a database of its own on the PostgreSQL test server
// (support/postgres_server.h; skipped when there is none).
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

#include "modules/qddf/engine.h"
#include "modules/qddf/file.h"
#include "modules/qddf/installation.h"
#include "support/installation.h"
#include "support/postgres_server.h"

namespace qddf::test {

inline constexpr std::chrono::seconds kDeadline{10};

using korv::test::Fixture;

// Runs SQL through the data module's engine on a connection of its own.
inline void Execute(const DatabaseSettings& settings, const std::string& sql) {
  std::unique_ptr<Engine> engine;
  std::string text;
  ASSERT_EQ(Engine::Open(settings, engine, text), kOk) << text;
  ASSERT_EQ(engine->Execute(sql, text), kOk) << text;
}

// A fresh database for one test, on the engine the case runs on, made the
// installation's database for the test's duration. The calling thread's
// files are closed at the end so the next test starts from scratch.
class DatabaseTest : public ::testing::TestWithParam<Driver> {
 protected:
  void SetUp() override {
    SetBusyTimeout(std::chrono::milliseconds(2000));
    SetPasswordCost(MinimumPasswordCost());
    ASSERT_TRUE(folder_.isValid());
    path_ = folder_.filePath("korvalin.db").toStdString();
    if (OnPostgres()) {
      if (korv::test::PostgresConnection() == nullptr) {
        GTEST_SKIP() << korv::test::SkipWithoutPostgres();
      }
      server_.emplace();
      ASSERT_TRUE(server_->ok()) << server_->error();
      settings_ = server_->Settings();
    } else {
      settings_.file = path_;
    }
    std::string text;
    ASSERT_EQ(CreateSchema(settings_, text), kOk) << text;
    SetDatabaseSettings(settings_);
  }
  void TearDown() override { korv::test::ForgetInstallation(); }
  bool OnPostgres() const { return GetParam() == Driver::kPostgresql; }
  void Load(const std::string& fixture) { Run(Fixture(fixture)); }
  // Runs SQL on a connection of its own, as an administrator's tool would.
  void Run(const std::string& sql) { Execute(settings_, sql); }
  // The first text of each SQL for the engine the case runs on.
  const std::string& Dialect(const std::string& sqlite, const std::string& postgres) const {
    return OnPostgres() ? postgres : sqlite;
  }

  QTemporaryDir folder_;
  std::string path_;
  DatabaseSettings settings_;
  std::optional<korv::test::ScratchDatabase> server_;
};

// Runs the cases of a DatabaseTest fixture on both engines.
#define KORV_ON_BOTH_ENGINES(Fixture)                                                               \
  INSTANTIATE_TEST_SUITE_P(Engines, Fixture,                                                        \
                           ::testing::Values(::qddf::Driver::kSqlite, ::qddf::Driver::kPostgresql), \
                           ::korv::test::EngineName)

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
