// The data module's files: keyed reads, reads in key order, their error
// codes, the decimal fields of the record buffers, a locked database and
// two runtime threads reading the same file.
#include "qddf_test_support.h"

#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "modules/qddf/gv.h"
#include "platform/runtime/thread.h"
#include "support/packed_field.h"
#include "support/wait.h"

using korv::testing::Field;

namespace qddf::test {
namespace {

class FileTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Load("files.sql");
  }
};

// The item numbers a scan of SYSCONF:DK_TYPEDESC returns from `type` and
// `sortdesc`, for as long as the type stays the same.
std::vector<std::string> ScanSysconf(SysconfFile& file, std::string_view type, std::string_view sortdesc) {
  std::vector<std::string> found;
  file.REC.TYPE = type;
  file.REC.SORTDESC = sortdesc;
  if (file.Set(SYSCONF_DK_TYPEDESC) != kOk) {
    return {"Set failed"};
  }
  while (file.Next() == kOk && file.REC.TYPE == type) {
    found.push_back(file.REC.PROGID.str());
  }
  return found;
}

TEST_P(FileTest, KeyedReadsFindTheRecordOfTheKeyValue) {
  auto& sysdef = SYSDEF();
  ASSERT_EQ(GV::CHKOPEN.OPENFILE(sysdef, "S", 0), kOk);
  sysdef.REC.TYPE = "TPL";
  sysdef.REC.CODE = "001100";
  ASSERT_EQ(sysdef.Get(SYSDEF_PK_TYPE1), kOk);
  EXPECT_EQ(sysdef.REC.OID, "T2");

  // The description key is not unique: the first record added wins.
  sysdef.Clear();
  sysdef.REC.TYPE = "KV4";
  sysdef.REC.DESC = "ANNA";
  ASSERT_EQ(sysdef.Get(SYSDEF_DK_TYPEDESC), kOk);
  EXPECT_EQ(sysdef.REC.OID, "K1");
  EXPECT_EQ(sysdef.REC.NAME, "Calculator");
  EXPECT_EQ(Field(sysdef.REC.SEQ), 2);
  EXPECT_EQ(sysdef.REC.ICON.view().size(), 255u);  // padded to the field

  auto& company = USER_COM();
  ASSERT_EQ(company.Open(), kOk);
  company.REC.COM_CODE = "K200";
  ASSERT_EQ(company.Get(UCO_PK_COMPANY), kOk);
  EXPECT_EQ(company.REC.COM_NAME, "Second Company Ltd");
}

TEST_P(FileTest, AFailedKeyedReadLeavesTheBufferAndSaysNotFound) {
  auto& company = USER_COM();
  ASSERT_EQ(company.Open(), kOk);
  company.REC.COM_CODE = "K100";
  ASSERT_EQ(company.Get(UCO_PK_COMPANY), kOk);

  company.REC.COM_CODE = "K999";
  EXPECT_EQ(company.Get(UCO_PK_COMPANY), kNotFound);
  EXPECT_EQ(company.Error(), kNotFound);
  EXPECT_EQ(company.REC.COM_CODE, "K999");
  EXPECT_EQ(company.REC.COM_NAME, "Korvalin Demo GmbH");

  // A leading blank is part of the key; trailing blanks are not.
  company.REC.COM_CODE = " K100";
  EXPECT_EQ(company.Get(UCO_PK_COMPANY), kNotFound);
}

TEST_P(FileTest, NextReadsInKeyOrderWithEqualKeysInTheOrderAdded) {
  auto& sysconf = SYSCONF();
  ASSERT_EQ(sysconf.Open(), kOk);

  struct Case {
    const char* type;
    const char* from;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"SM1", "", {"001000", "002000", "001100", "003000"}},
      {"SM1", "B", {"002000", "001100", "003000"}},
      {"SM1", "BA", {"003000"}},
      {"SM2", "", {"900000"}},
      {"SM9", "", {}},
  };
  for (const Case& scan : cases) {
    EXPECT_EQ(ScanSysconf(sysconf, scan.type, scan.from), scan.expected)
        << scan.type << " from " << scan.from;
  }
}

TEST_P(FileTest, NextGivesEndOfFileAfterTheLastRecordAndStaysThere) {
  auto& sysconf = SYSCONF();
  ASSERT_EQ(sysconf.Open(), kOk);
  sysconf.REC.TYPE = "SM2";
  sysconf.REC.SORTDESC = "";
  ASSERT_EQ(sysconf.Set(SYSCONF_DK_TYPEDESC), kOk);
  ASSERT_EQ(sysconf.Next(), kOk);
  EXPECT_EQ(sysconf.REC.PROGID, "900000");
  EXPECT_EQ(sysconf.Next(), kEndOfFile);
  EXPECT_EQ(sysconf.Error(), kEndOfFile);
  EXPECT_EQ(sysconf.REC.PROGID, "900000");
  EXPECT_EQ(sysconf.Next(), kEndOfFile);
}

TEST_P(FileTest, ARecordAddedDuringAScanIsReadWhenItLiesAhead) {
  // Each Next asks again from the last key read, so no read stays open in
  // between and other connections may write meanwhile.
  auto& sysconf = SYSCONF();
  ASSERT_EQ(sysconf.Open(), kOk);
  sysconf.REC.TYPE = "SM1";
  sysconf.REC.SORTDESC = "";
  ASSERT_EQ(sysconf.Set(SYSCONF_DK_TYPEDESC), kOk);
  ASSERT_EQ(sysconf.Next(), kOk);
  Run("INSERT INTO sysconf (type, progid, sortdesc) VALUES ('SM1', '004000', 'B');");
  std::vector<std::string> rest;
  while (sysconf.Next() == kOk && sysconf.REC.TYPE == "SM1") {
    rest.push_back(sysconf.REC.PROGID.str());
  }
  EXPECT_EQ(rest, (std::vector<std::string>{"002000", "001100", "004000", "003000"}));
}

TEST_P(FileTest, NextMovesPastAKeyValueTheBufferCannotHoldAsStored) {
  // Written by SQL, as another program may: descriptions ending in blanks,
  // and one longer than the record's field. The buffer shows them trimmed or
  // cut; a scan that goes on from there must still move past each record.
  Run("INSERT INTO sysdef (oid, type, code, \"desc\") VALUES "
      "('B1', 'ZZB', 'c1', 'abc  '), ('B2', 'ZZB', 'c2', 'abc'), ('B3', 'ZZB', 'c3', 'abc '), "
      "('B4', 'ZZB', 'c4', 'abc  '), ('B5', 'ZZB', 'c5', '" +
      std::string(40, 'x') +
      "yz'), "
      "('B6', 'ZZB', 'c6', '" +
      std::string(40, 'x') + "y'), ('B7', 'ZZB', 'c7', 'abd');");
  // Key order by the stored values, equal values in the order added.
  const std::vector<std::string> expected = {"B2", "B3", "B1", "B4", "B7", "B6", "B5"};

  // What makes the next Next ask the database again from the last record.
  struct Case {
    const char* name;
    std::function<void(SysdefFile&)> between;
  };
  const Case cases[] = {
      {"nothing", [](SysdefFile&) {}},
      {"another user's commit",
       [this](SysdefFile&) {
         Run(Dialect("INSERT INTO sysdef (type, code) VALUES ('ZZA', hex(randomblob(4)));",
                     "INSERT INTO sysdef (type, code) VALUES ('ZZA', md5(random()::text));"));
       }},
      {"a keyed read of the same file",
       [](SysdefFile& file) {
         file.REC.TYPE = "TPL";
         file.REC.CODE = "001100";
         file.Get(SYSDEF_PK_TYPE1);
       }},
  };
  for (const Case& test : cases) {
    auto& sysdef = SYSDEF();
    ASSERT_EQ(sysdef.Open(), kOk);
    sysdef.Clear();
    sysdef.REC.TYPE = "ZZB";
    ASSERT_EQ(sysdef.Set(SYSDEF_DK_TYPEDESC), kOk);
    std::vector<std::string> found;
    // Bounded: a scan that repeats a record would otherwise never end.
    while (found.size() <= expected.size() && sysdef.Next() == kOk && sysdef.REC.TYPE == "ZZB") {
      found.push_back(sysdef.REC.OID.str());
      test.between(sysdef);
    }
    EXPECT_EQ(found, expected) << test.name;
  }
}

TEST_P(FileTest, ErrorCodesTellWhatWentWrong) {
  auto& sysdef = SYSDEF();
  sysdef.REC.TYPE = "TPL";
  sysdef.REC.CODE = "001000";
  EXPECT_EQ(sysdef.Get(SYSDEF_PK_TYPE1), kNotOpen);
  EXPECT_EQ(sysdef.Set(SYSDEF_PK_TYPE1), kNotOpen);
  EXPECT_EQ(sysdef.Next(), kNotOpen);
  EXPECT_EQ(sysdef.Error(), kNotOpen);

  ASSERT_EQ(sysdef.Open(), kOk);
  EXPECT_EQ(sysdef.Next(), kNotPositioned);
  EXPECT_EQ(sysdef.Get(UCO_PK_COMPANY), kWrongKey);
  EXPECT_EQ(sysdef.Get(SYSDEF_PK_TYPE1), kOk);
  EXPECT_EQ(sysdef.Error(), kOk);

  sysdef.Close();
  EXPECT_EQ(sysdef.Get(SYSDEF_PK_TYPE1), kNotOpen);
}

TEST_P(FileTest, OpeningWithoutADatabaseFails) {
  if (OnPostgres()) {
    // A database of the server without this module's tables, and a server
    // that is not there: the second is told apart from the first.
    korv::test::ScratchDatabase bare;
    ASSERT_TRUE(bare.ok()) << bare.error();
    DatabaseSettings noServer = settings_;
    noServer.host = "127.0.0.1";
    noServer.port = "1";
    const std::pair<DatabaseSettings, std::int32_t> cases[] = {{bare.Settings(), kNoDatabase},
                                                               {noServer, kUnreachable}};
    for (const auto& [settings, expected] : cases) {
      CloseThreadFiles();
      SetDatabaseSettings(settings);
      EXPECT_EQ(SYSCONF().Open(), expected) << SYSCONF().ErrorText();
      EXPECT_FALSE(SYSCONF().IsOpen());
      EXPECT_NE(SYSCONF().ErrorText().find(DescribeDatabase(settings)), std::string::npos)
          << SYSCONF().ErrorText();
    }
    return;
  }
  struct Case {
    const char* what;
    std::string file;
    std::int32_t expected;
  };
  const std::string empty = folder_.filePath("empty.db").toStdString();
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(empty.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (x)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  const Case cases[] = {
      {"no file", folder_.filePath("missing.db").toStdString(), kNoDatabase},
      {"no Korvalin schema", empty, kNoDatabase},
      {"no file set", "", kNoDatabase},
  };
  for (const Case& test : cases) {
    CloseThreadFiles();
    SetDatabaseFile(test.file);
    EXPECT_EQ(SYSCONF().Open(), test.expected) << test.what;
    EXPECT_FALSE(SYSCONF().IsOpen()) << test.what;
  }
}

TEST_P(FileTest, DecimalFieldsArePackedInTheRecordBuffer) {
  auto& sysconf = SYSCONF();
  ASSERT_EQ(sysconf.Open(), kOk);
  sysconf.REC.TYPE = "SM1";
  sysconf.REC.SORTDESC = "A";
  ASSERT_EQ(sysconf.Get(SYSCONF_DK_TYPEDESC), kOk);
  EXPECT_EQ(sysconf.REC.TOOLBAR.ToWhole().value, 1);
  // 1.0000 in 7 bytes with 4 places: 13 digits and the positive sign,
  // at byte 3523 of the record.
  const std::array<unsigned char, 7> one{0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x0C};
  EXPECT_EQ(std::memcmp(reinterpret_cast<const unsigned char*>(&sysconf.REC) + 3523, one.data(), one.size()),
            0);
  EXPECT_EQ(sysconf.REC.ICONNO.ToText().value, "3.00");

  sysconf.REC.SORTDESC = "C";
  ASSERT_EQ(sysconf.Get(SYSCONF_DK_TYPEDESC), kOk);
  EXPECT_EQ(sysconf.REC.TOOLBAR.ToText().value, "0.5000");
  EXPECT_EQ(sysconf.REC.TOOLBAR.ToWhole().value, 0);

  auto& sysdef = SYSDEF();
  ASSERT_EQ(sysdef.Open(), kOk);
  sysdef.REC.TYPE = "TPL";
  sysdef.REC.CODE = "001100";
  ASSERT_EQ(sysdef.Get(SYSDEF_PK_TYPE1), kOk);
  EXPECT_EQ(sysdef.REC.VALUE.ToText().value, "2.5000");
  EXPECT_EQ(sysdef.REC.VALUE.ToWhole().value, 2);

  // Whole numbers as the database keeps them, at the edges of the field.
  Run("INSERT INTO sysdef (type, code, value) VALUES ('TPL', 'NEG', -7), ('TPL', 'MAX', 99999999999),"
      " ('TPL', 'ZERO', 0)");
  const std::pair<const char*, const char*> wholes[] = {
      {"NEG", "-7.0000"}, {"MAX", "99999999999.0000"}, {"ZERO", "0.0000"}};
  for (const auto& [code, text] : wholes) {
    sysdef.REC.CODE = code;
    ASSERT_EQ(sysdef.Get(SYSDEF_PK_TYPE1), kOk) << code;
    EXPECT_EQ(sysdef.REC.VALUE.ToText().value, text) << code;
  }
}

TEST_P(FileTest, AddedRecordsReadBackFieldForField) {
  auto& sysdef = SYSDEF();
  ASSERT_EQ(sysdef.Open(), kOk);
  sysdef.Clear();
  sysdef.REC.OID = "N1";
  sysdef.REC.TYPE = "KV2";
  sysdef.REC.CODE = "CARLA";
  sysdef.REC.TEXT = "001000,001100";
  sysdef.REC.SEQ = -3;
  sysdef.REC.VALUE = korv::PackedDecimal<8, 4>::FromText("-12.3456").value;
  const SYSDEF_RECORD written = sysdef.REC;
  ASSERT_EQ(sysdef.Add(), kOk) << sysdef.ErrorText();

  sysdef.Clear();
  sysdef.REC.TYPE = "KV2";
  sysdef.REC.CODE = "CARLA";
  ASSERT_EQ(sysdef.Get(SYSDEF_PK_TYPE1), kOk);
  EXPECT_EQ(std::memcmp(&sysdef.REC, &written, sizeof written), 0);

  // The primary key is unique.
  EXPECT_EQ(sysdef.Add(), kDatabaseError);
}

TEST_P(FileTest, AValueThatDoesNotFitItsFieldIsAnErrorNotACutNumber) {
  Run("INSERT INTO sysdef (type, code, seq) VALUES ('TPL', 'BIGSEQ', 70000);"
      // Twelve whole digits; the field has room for eleven.
      "INSERT INTO sysdef (type, code, value) VALUES ('TPL', 'BIGVAL', 100000000000);");
  std::vector<const char*> codes = {"BIGSEQ", "BIGVAL"};
  if (!OnPostgres()) {
    // SQLite keeps text in a numeric column; the server refuses it.
    Run("INSERT INTO sysdef (type, code, value) VALUES ('TPL', 'NOTNUM', 'abc');");
    codes.push_back("NOTNUM");
  }
  auto& sysdef = SYSDEF();
  ASSERT_EQ(sysdef.Open(), kOk);
  for (const char* code : codes) {
    sysdef.Clear();
    sysdef.REC.TYPE = "TPL";
    sysdef.REC.CODE = code;
    EXPECT_EQ(sysdef.Get(SYSDEF_PK_TYPE1), kDatabaseError) << code;
    EXPECT_EQ(sysdef.REC.CODE, code);
    EXPECT_TRUE(sysdef.REC.OID.blank());
  }
}

TEST_P(FileTest, ALockedDatabaseGivesBusyWithinTheTimeout) {
  using Clock = std::chrono::steady_clock;
  const auto timeout = std::chrono::milliseconds(300);
  SetBusyTimeout(timeout);

  struct Case {
    std::string lock;  // what the other connection holds
    bool write;        // whether this connection reads or writes
  };
  const Case cases[] = {
      {Dialect("BEGIN EXCLUSIVE; INSERT INTO user_com (com_code) VALUES ('LOCK');",
               "BEGIN; LOCK TABLE user_com IN ACCESS EXCLUSIVE MODE;"),
       false},
      {Dialect("BEGIN IMMEDIATE; INSERT INTO user_com (com_code) VALUES ('LOCK');",
               "BEGIN; LOCK TABLE user_com IN SHARE MODE;"),
       true},
  };
  auto& company = USER_COM();
  ASSERT_EQ(company.Open(), kOk);
  for (const Case& test : cases) {
    std::unique_ptr<Engine> other;
    std::string text;
    ASSERT_EQ(Engine::Open(settings_, other, text), kOk) << text;
    ASSERT_EQ(other->Execute(test.lock, text), kOk) << text;

    company.REC.COM_CODE = "K300";
    const auto start = Clock::now();
    const std::int32_t result = test.write ? company.Add() : company.Get(UCO_PK_COMPANY);
    const auto waited = Clock::now() - start;
    EXPECT_EQ(result, kBusy) << test.lock;
    EXPECT_GE(waited, timeout / 2) << test.lock;
    EXPECT_LT(waited, timeout + std::chrono::seconds(3)) << test.lock;

    other->Rollback();
    other.reset();
    EXPECT_EQ(test.write ? company.Add() : company.Get(UCO_PK_COMPANY), test.write ? kOk : kNotFound);
  }
}

TEST_P(FileTest, DeleteRemovesTheRecordLastReadAndTheScanGoesOnAfterIt) {
  auto& sysconf = SYSCONF();
  ASSERT_EQ(sysconf.Open(), kOk);
  EXPECT_EQ(sysconf.Delete(), kNotPositioned) << "nothing read yet";
  // Every other definition of the scan goes, the first of the two equal keys among them.
  sysconf.REC.TYPE = "SM1";
  sysconf.REC.SORTDESC.clear();
  ASSERT_EQ(sysconf.Set(SYSCONF_DK_TYPEDESC), kOk);
  std::vector<std::string> seen;
  while (sysconf.Next() == kOk && sysconf.REC.TYPE == "SM1") {
    seen.push_back(sysconf.REC.PROGID.str());
    if (seen.size() % 2 == 0) {
      ASSERT_EQ(sysconf.Delete(), kOk) << sysconf.ErrorText();
      EXPECT_EQ(sysconf.Delete(), kNotPositioned) << "a record goes once";
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"001000", "002000", "001100", "003000"}));
  EXPECT_EQ(ScanSysconf(sysconf, "SM1", ""), (std::vector<std::string>{"001000", "001100"}));

  // After a keyed read, the record read goes.
  auto& sysdef = SYSDEF();
  ASSERT_EQ(sysdef.Open(), kOk);
  sysdef.REC.TYPE = "TPL";
  sysdef.REC.CODE = "001100";
  ASSERT_EQ(sysdef.Get(SYSDEF_PK_TYPE1), kOk);
  ASSERT_EQ(sysdef.Delete(), kOk);
  EXPECT_EQ(sysdef.Get(SYSDEF_PK_TYPE1), kNotFound);
  sysdef.REC.CODE = "001000";
  EXPECT_EQ(sysdef.Get(SYSDEF_PK_TYPE1), kOk);
}

TEST_P(FileTest, AWriteTransactionKeepsItsWritesOnlyWhenCommitted) {
  auto& company = USER_COM();
  ASSERT_EQ(company.Open(), kOk);
  // The companies another connection sees.
  const auto count = [this] {
    std::unique_ptr<Engine> other;
    std::string text;
    EXPECT_EQ(Engine::Open(settings_, other, text), kOk) << text;
    if (!other) return -1;
    std::int32_t code = kOk;
    EngineStatement* statement = other->Prepare("SELECT count(*) FROM user_com", code, text);
    if (statement == nullptr || statement->Step() != StepResult::kRow) return -1;
    const int rows = static_cast<int>(statement->Int(0));
    statement->Reset();
    return rows;
  };
  const auto addAndRemove = [&](const char* code) {
    company.Clear();
    company.REC.COM_CODE = code;
    ASSERT_EQ(company.Add(), kOk);
    company.REC.COM_CODE = "K100";
    ASSERT_EQ(company.Get(UCO_PK_COMPANY), kOk);
    ASSERT_EQ(company.Delete(), kOk);
    company.REC.COM_CODE = code;
    EXPECT_EQ(company.Get(UCO_PK_COMPANY), kOk) << "its own writes are seen inside it";
  };
  {
    WriteTransaction transaction;
    ASSERT_TRUE(transaction.Held()) << transaction.ErrorText();
    addAndRemove("K300");
  }  // ends without Commit
  EXPECT_EQ(count(), 2);
  company.REC.COM_CODE = "K100";
  EXPECT_EQ(company.Get(UCO_PK_COMPANY), kOk) << "rolled back";

  {
    WriteTransaction transaction;
    ASSERT_TRUE(transaction.Held());
    WriteTransaction second;
    EXPECT_FALSE(second.Held()) << "one at a time on a thread";
    addAndRemove("K400");
    EXPECT_EQ(transaction.Commit(), kOk) << transaction.ErrorText();
  }
  EXPECT_EQ(count(), 2);
  company.REC.COM_CODE = "K100";
  EXPECT_EQ(company.Get(UCO_PK_COMPANY), kNotFound);
  company.REC.COM_CODE = "K400";
  EXPECT_EQ(company.Get(UCO_PK_COMPANY), kOk);
}

TEST_P(FileTest, OpeningWaitsForAWriterThatLetsGoWithinTheTimeout) {
  SetBusyTimeout(std::chrono::seconds(20));
  std::unique_ptr<Engine> other;
  std::string text;
  ASSERT_EQ(Engine::Open(settings_, other, text), kOk) << text;
  ASSERT_EQ(other->Execute(Dialect("BEGIN EXCLUSIVE; INSERT INTO user_com (com_code) VALUES ('LOCK');",
                                   "BEGIN; LOCK TABLE user_com IN ACCESS EXCLUSIVE MODE;"),
                           text),
            kOk)
      << text;
  // The writer lets go a while after the opening has begun: the time a
  // writer takes, not a wait for anything. On SQLite the opening cannot
  // succeed before.
  std::atomic<bool> opening{false}, released{false};
  std::thread writer([&] {
    korv::test::WaitUntil([&] { return opening.load(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    other->Rollback();
    released = true;
  });
  std::unique_ptr<Engine> opened;
  std::string openText;
  opening = true;
  EXPECT_EQ(Engine::Open(settings_, opened, openText), kOk) << openText;
  if (!OnPostgres()) {
    EXPECT_TRUE(released.load()) << "opened while the writer held the whole file";
  }
  writer.join();
}

TEST_P(FileTest, TwoThreadsScanTheSameFileWithoutDisturbingEachOther) {
  Lockstep lockstep;
  struct Scan {
    const char* type = "";
    std::vector<std::string> found;
    const void* instance = nullptr;
    korv::ThreadNumber thread = 0;
    std::int32_t endResult = -1;
  };
  std::array<Scan, 2> scans;
  scans[0].type = "SM1";
  scans[1].type = "SM2";
  constexpr int kSteps = 5;  // one more than the longer scan has records

  const auto run = [&](int who) {
    Scan& scan = scans[who];
    scan.thread = korv::CurrentThreadNumber();
    auto& sysconf = SYSCONF();
    scan.instance = &sysconf;
    if (GV::CHKOPEN.OPENFILE(sysconf, "S", 0) == kOk) {
      sysconf.REC.TYPE = scan.type;
      sysconf.REC.SORTDESC = "";
      sysconf.Set(SYSCONF_DK_TYPEDESC);
    }
    // Both threads make the same number of steps, reading one record per
    // step, so their reads interleave.
    for (int step = 0; step < kSteps; ++step) {
      const std::int32_t result = sysconf.Next();
      if (result == kOk && sysconf.REC.TYPE == scan.type) {
        scan.found.push_back(sysconf.REC.PROGID.str());
      } else if (scan.endResult == -1) {
        scan.endResult = result == kOk ? kOk : sysconf.Error();
      }
      if (!lockstep.Step(who)) {
        return;
      }
    }
  };
  const korv::ThreadNumber first = korv::StartThread([&] { run(0); }, 0);
  const korv::ThreadNumber second = korv::StartThread([&] { run(1); }, 0);
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  ASSERT_TRUE(korv::WaitForThreadEnd(first, kDeadline));
  ASSERT_TRUE(korv::WaitForThreadEnd(second, kDeadline));

  EXPECT_EQ(scans[0].thread, first);
  EXPECT_EQ(scans[1].thread, second);
  EXPECT_NE(scans[0].instance, scans[1].instance);
  EXPECT_EQ(scans[0].found, (std::vector<std::string>{"001000", "002000", "001100", "003000"}));
  EXPECT_EQ(scans[0].endResult, kOk);  // stopped at the first SM2 record
  EXPECT_EQ(scans[1].found, (std::vector<std::string>{"900000"}));
  EXPECT_EQ(scans[1].endResult, kEndOfFile);
}

KORV_ON_BOTH_ENGINES(FileTest);

}  // namespace
}  // namespace qddf::test
