/*
 * Drives one settings class over two stores, the registry and an ini file. Written values are read
 * back through Fetch and also straight from the store, so a value held only in memory would not
 * pass. When the store refuses an update the object keeps the value, and Fetch, Pending and Flush
 * must agree on it until a later Flush succeeds.
 */
#include "platform/classes/ini_class.h"
#include "platform/runtime/ini_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/runtime/registry.h"

namespace korv {
namespace {

class INIClassTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Static because the tests use the folder after this function returns; a plain local would
    // delete it on return.
    static QTemporaryDir store;
    Registry::SetRootForTesting(store.path().toStdString());
  }
  QTemporaryDir folder_;
};

TEST_F(INIClassTest, RegistryKindKeepsSectionsAsSubKeysOfItsKey) {
  INIClass settings;
  settings.Init("Software\\Vrim Software\\Korvalin", INIClass::KIND_REGISTRY, INIClass::ROOT_CURRENT_USER);
  ASSERT_TRUE(settings.Update("UserPreference", "AutoCheckEmailCode", "S"));
  EXPECT_EQ(Registry::Get("Software\\Vrim Software\\Korvalin\\UserPreference", "AutoCheckEmailCode"), "S");
  // Section and entry names are looked up without regard to case.
  EXPECT_EQ(settings.Fetch("userpreference", "autocheckemailcode"), "S");
  EXPECT_EQ(settings.Fetch("UserPreference", "Missing", "fallback"), "fallback");
  EXPECT_TRUE(settings.Flush());
}

TEST_F(INIClassTest, IniKindWritesThroughToTheFile) {
  const std::string path = folder_.filePath("user.ini").toStdString();
  INIClass settings;
  settings.Init(path);
  ASSERT_TRUE(settings.Update("MyWorkPlace", "AutoStart", "1"));
  EXPECT_EQ(IniFile::Read(path, "MyWorkPlace", "AutoStart"), "1") << "on disk before any closing call";
  EXPECT_EQ(settings.Fetch("MyWorkPlace", "AutoStart", "0"), "1");
}

TEST_F(INIClassTest, ARefusedUpdateIsKeptAndWrittenByTheClosingCall) {
  const QString later = folder_.filePath("later");
  const std::string path = (later + "/user.ini").toStdString();
  INIClass settings;
  settings.Init(path);
  EXPECT_FALSE(settings.Update("UserPreference", "ShowExtProgToolbar", "1")) << "its folder is not there yet";
  EXPECT_EQ(settings.Pending(), 1u);
  EXPECT_EQ(settings.Fetch("UserPreference", "ShowExtProgToolbar"), "1") << "reads see the pending value";
  EXPECT_FALSE(settings.Flush());

  ASSERT_TRUE(QDir().mkpath(later));
  EXPECT_TRUE(settings.Flush());
  EXPECT_EQ(settings.Pending(), 0u);
  EXPECT_EQ(IniFile::Read(path, "UserPreference", "ShowExtProgToolbar"), "1");
  // The file still holds "1", yet the read after Kill gives the fallback.
  settings.Kill();
  EXPECT_EQ(settings.Fetch("UserPreference", "ShowExtProgToolbar", "gone"), "gone");
}

}  // namespace
}  // namespace korv
