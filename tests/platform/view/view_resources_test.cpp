#include "platform/view/qt/view_resources.h"
#include "platform/runtime/runtime.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace korv::qt {
namespace {

TEST(ViewResources, ANamedExtensionFallsBackToTheProgramsOwnFormat) {
  QTemporaryDir folder;
  ASSERT_TRUE(QDir(folder.path()).mkpath("icons"));
  for (const char* name : {"icons/Korvalin.svg", "icons/customers.png", "white1.bmp"}) {
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const std::string before = ResourceFolder();
  SetResourceFolder(folder.path().toStdString());
  EXPECT_EQ(FindResourceFile("~Korvalin.ico", "icons"), folder.filePath("icons/Korvalin.svg"));
  EXPECT_EQ(FindResourceFile("~customers", "icons"), folder.filePath("icons/customers.png"));
  EXPECT_EQ(FindResourceFile("~white1.bmp", QString()), folder.filePath("white1.bmp"));
  EXPECT_EQ(FindResourceFile("~missing.ico", "icons"), QString());
  SetResourceFolder(before);
}

}  // namespace
}  // namespace korv::qt
