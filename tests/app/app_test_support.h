// A small installation for the launcher's tests: its system INI file (with the
// cheapest password hashing, so log-ins are quick), a database with the
// schema, the user ANNA with the password s3cret, and the given companies.
#pragma once

#include "modules/qddf/file.h"
#include "modules/qddf/installation.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <initializer_list>
#include <utility>

namespace app::test {

inline constexpr const char* kUser = "ANNA";
inline constexpr const char* kPassword = "s3cret";

inline void MakeInstallation(const QString& home,
                             std::initializer_list<std::pair<const char*, const char*>> companies) {
  QFile ini(home + "/korvalin.ini");
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write(
      "[System]\nDataPath=data\nCurrency=EUR\n[Database]\nDriver=sqlite\nFile=korvalin.db\n"
      "[Security]\nPasswordOpsLimit=1\nPasswordMemLimit=8192\n");
  ini.close();
  qddf::SetInstallationFolder(home.toStdString());
  const std::string database = (home + "/korvalin.db").toStdString();
  ASSERT_EQ(qddf::CreateSchema(database), 0);
  qddf::SetDatabaseFile(database);
  qddf::SetPasswordCost(qddf::MinimumPasswordCost());
  ASSERT_EQ(qddf::StoreUser(kUser, kPassword, true), 0);
  qddf::UserComFile& file = qddf::USER_COM();
  ASSERT_EQ(file.Open(), 0);
  for (const auto& [code, name] : companies) {
    file.Clear();
    file.REC.COM_CODE = code;
    file.REC.COM_NAME = name;
    ASSERT_EQ(file.Add(), 0);
  }
  file.Close();
}

}  // namespace app::test
