// What the tests that work on an installation share: a fixture file's text,
// SQL run on a connection of its own (as an administrator's tool would run
// it), and putting back what a test made current for the process.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <sqlite3.h>

#include "modules/qddf/file.h"
#include "modules/qddf/gv.h"
#include "modules/qddf/installation.h"

namespace korv::test {

// The text of a file in the test program's fixtures folder.
inline std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(KORV_TEST_FIXTURES) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `sql` on the SQLite database `path` on a connection of its own,
// waiting for a launcher that is writing to it.
inline void ExecuteSql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 10000);
  char* message = nullptr;
  const int code = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  const std::string text = message ? message : "";
  sqlite3_free(message);
  sqlite3_close(db);
  ASSERT_EQ(code, SQLITE_OK) << text;
}

// Clears what a log-in makes current: nobody is logged in, no company, no
// user settings file, no activity alarm.
inline void ForgetUser() {
  GV::CSYSTEM.SysUserId.clear();
  GV::CSYSTEM.SysPassword.clear();
  GV::CSYSTEM.SysCompanyCode.clear();
  GV::CSYSTEM.SysCompanyName.clear();
  GV::USERINI.clear();
  GVACT::ENABLEALARM.store(0);
}

// The end of every installation test: the calling thread's files closed,
// the user forgotten, and no database, data folder or installation folder
// current, so the next test starts from nothing.
inline void ForgetInstallation() {
  qddf::CloseThreadFiles();
  ForgetUser();
  GV::CSYSTEM.SysDataPath.clear();
  qddf::SetDatabaseFile({});
  qddf::SetInstallationFolder({});
}

}  // namespace korv::test
