// Changing records through the data module's files: a record written over
// and removed by its unique key, and several writes made one change of the
// database or none.
#include <gtest/gtest.h>

#include "modules/qddf/check_open.h"
#include "modules/qddf/file.h"
#include "modules/qddf/gv.h"
#include "qddf_test_support.h"

namespace qddf {
namespace {

class FileWriteTest : public test::DatabaseTest {};
KORV_ON_BOTH_ENGINES(FileWriteTest);

SysdefFile& Toolbar(const char* user, const char* list) {
  SysdefFile& sysdef = SYSDEF();
  EXPECT_EQ(GV::CHKOPEN.OPENFILE(sysdef), kOk);
  sysdef.Clear();
  sysdef.REC.TYPE = "KV2";
  sysdef.REC.CODE = user;
  sysdef.REC.TEXT = list;
  return sysdef;
}

std::string ListOf(const char* user) {
  SysdefFile& sysdef = Toolbar(user, "");
  return sysdef.Get(SYSDEF_PK_TYPE1) == kOk ? sysdef.REC.TEXT.str() : "(none)";
}

TEST_P(FileWriteTest, PutAndDeleteChangeOnlyTheRecordOfTheirKey) {
  ASSERT_EQ(Toolbar("anna", "001010").Add(), kOk);
  ASSERT_EQ(Toolbar("bert", "002010").Add(), kOk);
  EXPECT_EQ(Toolbar("anna", "003010").Put(SYSDEF_PK_TYPE1), kOk);
  EXPECT_EQ(ListOf("anna"), "003010");
  EXPECT_EQ(ListOf("bert"), "002010");
  EXPECT_EQ(Toolbar("carl", "x").Put(SYSDEF_PK_TYPE1), kNotFound);
  EXPECT_EQ(Toolbar("anna", "").Delete(SYSDEF_PK_TYPE1), kOk);
  EXPECT_EQ(ListOf("anna"), "(none)");
  EXPECT_EQ(ListOf("bert"), "002010");
  EXPECT_EQ(Toolbar("anna", "").Delete(SYSDEF_PK_TYPE1), kNotFound);
  // A key that may name several records changes none.
  SysdefFile& sysdef = Toolbar("bert", "");
  EXPECT_EQ(sysdef.Delete(SYSDEF_DK_TYPEDESC), kWrongKey);
}

TEST_P(FileWriteTest, AWriteTransactionCommitsAllOrNothing) {
  {
    WriteTransaction write;
    ASSERT_TRUE(write.Held()) << write.ErrorText();
    ASSERT_EQ(Toolbar("anna", "001010").Add(), kOk);
    ASSERT_EQ(Toolbar("bert", "002010").Add(), kOk);
    // Not committed: gone with the transaction.
  }
  EXPECT_EQ(ListOf("anna"), "(none)");
  EXPECT_EQ(ListOf("bert"), "(none)");
  {
    WriteTransaction write;
    ASSERT_TRUE(write.Held());
    ASSERT_EQ(Toolbar("anna", "001010").Add(), kOk);
    ASSERT_EQ(Toolbar("bert", "002010").Add(), kOk);
    EXPECT_EQ(write.Commit(), kOk);
  }
  EXPECT_EQ(ListOf("anna"), "001010");
  EXPECT_EQ(ListOf("bert"), "002010");
  // With SQLite, while one is open another connection cannot write (it
  // waits, then is busy); a server lets writers of other records go on.
  if (OnPostgres()) return;
  SetBusyTimeout(std::chrono::milliseconds(50));
  WriteTransaction write;
  ASSERT_TRUE(write.Held());
  std::int32_t other = kOk;
  std::thread([&] {
    SysdefFile& sysdef = Toolbar("carl", "x");
    other = sysdef.Add();
    CloseThreadFiles();
  }).join();
  EXPECT_EQ(other, kBusy);
}

}  // namespace
}  // namespace qddf
