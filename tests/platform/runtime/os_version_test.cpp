#include "platform/runtime/os_version.h"

#include <gtest/gtest.h>

#include <QString>
#include <QSysInfo>

#include <string>

namespace korv {
namespace {

// The text goes into one line of the About box and of problem reports.
TEST(OsVersion, NamesTheSystemAndItsKernelOnOneLine) {
  const std::string text = OsVersionText();
  const std::string kernel = QSysInfo::kernelVersion().simplified().toStdString();
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.find(kernel), std::string::npos) << text;
  EXPECT_EQ(text.find(QSysInfo::prettyProductName().simplified().toStdString()), 0u) << text;
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
  EXPECT_NE(text.front(), ' ');
  EXPECT_NE(text.back(), ' ');
}

}  // namespace
}  // namespace korv
