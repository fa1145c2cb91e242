// Scans longer than one read-ahead batch: every record once and in key order,
// changes of other connections seen at the very next Next, no lock held
// between two Next calls, and the batch dropped by what the same file does;
// and a consistent read, which holds one state of the database for a scan.
#include "qddf_test_support.h"

#include <chrono>
#include <string>
#include <vector>

#include "modules/qddf/read_ahead_p.h"

namespace qddf::test {
namespace {

class ReadAheadTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Records of type SM1 spread over three sort descriptions, so that
    // batches end inside runs of equal keys and between them.
    // A multiple of three, so each sort description has a third of them.
    const int batch = static_cast<int>(OnPostgres() ? kServerReadAheadRecords : kReadAheadRecords);
    records_ = 2 * batch + 100 - (2 * batch + 100) % 3;
    Fill();
  }

  // Fills the database (added out of key order) and opens SYSCONF on it.
  void Fill() {
    Run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(records_) + ") INSERT INTO sysconf (type, progid, sortdesc, name) " +
        Dialect("SELECT 'SM1', printf('%06d', i), printf('G%d', i % 3), 'Item ' || i FROM n;",
                "SELECT 'SM1', lpad(i::text, 6, '0'), 'G' || (i % 3), 'Item ' || i FROM n;") +
        "INSERT INTO sysconf (type, progid, sortdesc) VALUES ('SM2', '900000', 'A');");
    ASSERT_EQ(SYSCONF().Open(), kOk);
  }

  // A fresh database of its own for one case of a table.
  void StartAfresh(const std::string& name) {
    CloseThreadFiles();
    if (OnPostgres()) {
      server_.emplace();
      ASSERT_TRUE(server_->ok()) << server_->error();
      settings_ = server_->Settings();
    } else {
      path_ = folder_.filePath(QString::fromStdString(name)).toStdString();
      settings_ = DatabaseSettings{};
      settings_.file = path_;
    }
    std::string text;
    ASSERT_EQ(CreateSchema(settings_, text), kOk) << text;
    SetDatabaseSettings(settings_);
    Fill();
  }

  // The item numbers of SM1 in key order, as the database itself lists them.
  std::vector<std::string> StoredOrder() {
    std::vector<std::string> order;
    std::unique_ptr<Engine> engine;
    std::string text;
    EXPECT_EQ(Engine::Open(settings_, engine, text), kOk) << text;
    if (!engine) return order;
    std::int32_t code = kOk;
    EngineStatement* statement =
        engine->Prepare("SELECT progid FROM sysconf WHERE type = 'SM1' ORDER BY sortdesc, rowid", code, text);
    while (statement != nullptr && statement->Step() == StepResult::kRow) {
      order.emplace_back(statement->Text(0));
    }
    return order;
  }

  // Runs SQL on a connection of its own that does not wait for locks; the
  // module's result code of the statements.
  std::int32_t TryExecute(const std::string& sql) {
    std::unique_ptr<Engine> engine;
    std::string text;
    std::int32_t code = Engine::Open(settings_, engine, text);
    if (code != kOk) return code;
    engine->SetBusyTimeout(std::chrono::milliseconds(0));
    code = engine->Execute(sql, text);
    engine->Rollback();
    return code;
  }

  int records_ = 0;

  static void StartScan(std::string_view sortdesc = "") {
    SYSCONF().REC.TYPE = "SM1";
    SYSCONF().REC.SORTDESC = sortdesc;
    ASSERT_EQ(SYSCONF().Set(SYSCONF_DK_TYPEDESC), kOk);
  }

  // The item numbers of the rest of the SM1 scan.
  static std::vector<std::string> Rest() {
    std::vector<std::string> found;
    while (SYSCONF().Next() == kOk && SYSCONF().REC.TYPE == "SM1") {
      found.push_back(SYSCONF().REC.PROGID.str());
    }
    return found;
  }
};

TEST_P(ReadAheadTest, ALongScanGivesEveryRecordOnceInKeyOrder) {
  const std::vector<std::string> stored = StoredOrder();
  ASSERT_EQ(stored.size(), static_cast<std::size_t>(records_));
  StartScan();
  EXPECT_EQ(Rest(), stored);
  // The scan ended on the SM2 record, read through the same batches.
  EXPECT_EQ(SYSCONF().REC.PROGID, "900000");
  EXPECT_EQ(SYSCONF().Next(), kEndOfFile);
}

TEST_P(ReadAheadTest, AnotherConnectionsChangeBetweenTwoNextsIsSeenAtTheNextOne) {
  const std::vector<std::string> stored = StoredOrder();
  const std::vector<std::string> unchanged(stored.begin() + 1, stored.end());
  // Every change touches a record that the first Next has already read ahead.
  const std::string third = stored[2];
  std::vector<std::string> withAdded = unchanged;
  // The G0 records are every third; one more comes at the end of their run.
  withAdded.insert(withAdded.begin() + records_ / 3 - 1, "777777");
  std::vector<std::string> withoutThird = unchanged;
  withoutThird.erase(withoutThird.begin() + 1);

  struct Case {
    const char* what;
    std::string sql;
    std::vector<std::string> expected;  // the rest of the scan
    const char* thirdName;              // the name read for the third record
  };
  const Case cases[] = {
      {"added", "INSERT INTO sysconf (type, progid, sortdesc) VALUES ('SM1', '777777', 'G0')", withAdded,
       "Item 9"},
      {"deleted", "DELETE FROM sysconf WHERE progid = '" + third + "'", withoutThird, ""},
      {"renamed", "UPDATE sysconf SET name = 'Renamed' WHERE progid = '" + third + "'", unchanged, "Renamed"},
  };
  int round = 0;
  for (const Case& test : cases) {
    StartAfresh("case" + std::to_string(++round) + ".db");
    StartScan();
    ASSERT_EQ(SYSCONF().Next(), kOk) << test.what;
    ASSERT_EQ(SYSCONF().REC.PROGID, stored[0]) << test.what;
    Run(test.sql);
    std::vector<std::string> rest;
    std::string thirdName;
    while (SYSCONF().Next() == kOk && SYSCONF().REC.TYPE == "SM1") {
      rest.push_back(SYSCONF().REC.PROGID.str());
      if (SYSCONF().REC.PROGID == third) thirdName = SYSCONF().REC.NAME.str();
    }
    EXPECT_EQ(rest, test.expected) << test.what;
    EXPECT_EQ(thirdName, test.thirdName) << test.what;
  }
}

TEST_P(ReadAheadTest, NoReadStaysOpenBetweenTwoNexts) {
  StartScan();
  ASSERT_EQ(SYSCONF().Next(), kOk);
  ASSERT_EQ(SYSCONF().Next(), kOk);
  // An exclusive lock is refused at once, without waiting, while any read
  // transaction is open on the database.
  EXPECT_EQ(TryExecute(Dialect("BEGIN EXCLUSIVE; DELETE FROM sysconf WHERE type = 'SM2'; COMMIT;",
                               "BEGIN; LOCK TABLE sysconf IN ACCESS EXCLUSIVE MODE NOWAIT; "
                               "DELETE FROM sysconf WHERE type = 'SM2'; COMMIT;")),
            kOk);
  EXPECT_EQ(Rest().size(), static_cast<std::size_t>(records_ - 2));
  EXPECT_EQ(SYSCONF().Next(), kEndOfFile) << "the SM2 record was deleted";
}

TEST_P(ReadAheadTest, SetGetAndAddThroughTheSameFileAreSeenByTheScan) {
  const std::vector<std::string> stored = StoredOrder();
  auto& sysconf = SYSCONF();

  // Set in the middle of a batch starts again from its own key value.
  StartScan();
  ASSERT_EQ(sysconf.Next(), kOk);
  StartScan("G2");
  const std::vector<std::string> fromG2 = Rest();
  ASSERT_FALSE(fromG2.empty());
  EXPECT_EQ(fromG2.front(), "000002");
  EXPECT_EQ(fromG2.size(), static_cast<std::size_t>(records_ / 3));

  // A keyed read replaces the buffer but not the position.
  StartScan();
  ASSERT_EQ(sysconf.Next(), kOk);
  sysconf.REC.TYPE = "SM2";
  sysconf.REC.SORTDESC = "A";
  ASSERT_EQ(sysconf.Get(SYSCONF_DK_TYPEDESC), kOk);
  ASSERT_EQ(sysconf.REC.PROGID, "900000");
  ASSERT_EQ(sysconf.Next(), kOk);
  EXPECT_EQ(sysconf.REC.PROGID, stored[1]);

  // A record added through the file right behind the position is read next.
  sysconf.Clear();
  sysconf.REC.TYPE = "SM1";
  sysconf.REC.PROGID = "888888";
  sysconf.REC.SORTDESC = "G0";
  ASSERT_EQ(sysconf.Add(), kOk) << sysconf.ErrorText();
  const std::vector<std::string> rest = Rest();
  const auto g0 = static_cast<std::ptrdiff_t>(records_ / 3);
  std::vector<std::string> expected(stored.begin() + 2, stored.end());
  expected.insert(expected.begin() + g0 - 2, "888888");
  EXPECT_EQ(rest, expected);
}

TEST_P(ReadAheadTest, ARecordThatDoesNotFitStopsTheScanWhereItLies) {
  const std::vector<std::string> stored = StoredOrder();
  const std::string bad = stored[5];
  Run("UPDATE sysconf SET hidden = 70000 WHERE progid = '" + bad + "'");
  StartScan();
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(SYSCONF().Next(), kOk);
    EXPECT_EQ(SYSCONF().REC.PROGID, stored[static_cast<std::size_t>(i)]);
  }
  // The bad record is reported each time it is reached; the buffer keeps the
  // last good record.
  for (int again = 0; again < 2; ++again) {
    EXPECT_EQ(SYSCONF().Next(), kDatabaseError);
    EXPECT_NE(SYSCONF().ErrorText().find("sysconf.hidden"), std::string::npos) << SYSCONF().ErrorText();
    EXPECT_EQ(SYSCONF().REC.PROGID, stored[4]);
  }
  // Once the record is repaired the scan goes on from it.
  Run("UPDATE sysconf SET hidden = 0 WHERE progid = '" + bad + "'");
  const std::vector<std::string> rest = Rest();
  EXPECT_EQ(rest, std::vector<std::string>(stored.begin() + 5, stored.end()));
}

TEST_P(ReadAheadTest, AConsistentReadHoldsOneStateOfTheDatabaseUntilItEnds) {
  struct Case {
    const char* journal;
    bool writerCommits;  // whether another connection can commit while it is held
  };
  // On a server, readers and writers never wait for each other.
  const std::vector<Case> cases = OnPostgres() ? std::vector<Case>{{"server", true}}
                                               : std::vector<Case>{{"DELETE", false}, {"WAL", true}};
  for (const Case& test : cases) {
    StartAfresh(std::string("consistent_") + test.journal + ".db");
    if (!OnPostgres()) Run(std::string("PRAGMA journal_mode=") + test.journal);
    const std::vector<std::string> stored = StoredOrder();
    const std::string deleteThird = "DELETE FROM sysconf WHERE progid = '" + stored[2] + "'";
    std::vector<std::string> rest;
    {
      const ConsistentRead consistent;
      ASSERT_TRUE(consistent.Held()) << test.journal << ": " << consistent.ErrorText();
      StartScan();
      ASSERT_EQ(SYSCONF().Next(), kOk);
      {
        // A nested one joins it; its end leaves the outer one held.
        const ConsistentRead nested;
        EXPECT_TRUE(nested.Held()) << test.journal;
      }
      EXPECT_EQ(TryExecute(deleteThird) == kOk, test.writerCommits) << test.journal;
      rest = Rest();
    }
    // Whatever was committed meanwhile, the scan read the state it started with.
    EXPECT_EQ(rest, std::vector<std::string>(stored.begin() + 1, stored.end())) << test.journal;
    // Once it has ended, writers commit and reads see their changes.
    if (!test.writerCommits) {
      EXPECT_EQ(TryExecute(deleteThird), kOk) << test.journal;
    }
    StartScan();
    EXPECT_EQ(Rest().size(), stored.size() - 1) << test.journal;
  }
}

TEST_P(ReadAheadTest, AConsistentReadIsNotHeldWhileAnotherConnectionCommitsAndAddsNoWait) {
  if (OnPostgres()) {
    GTEST_SKIP() << "a server never makes a reader wait for a committing writer";
  }
  const auto timeout = std::chrono::milliseconds(400);
  SetBusyTimeout(timeout);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  const auto start = std::chrono::steady_clock::now();
  {
    const ConsistentRead consistent;
    EXPECT_FALSE(consistent.Held());
    EXPECT_EQ(consistent.Error(), kBusy);
    EXPECT_LT(std::chrono::steady_clock::now() - start, timeout / 2);
    // The reads wait for the lock as they always do.
    StartScan();
    EXPECT_EQ(SYSCONF().Next(), kBusy);
    EXPECT_GE(std::chrono::steady_clock::now() - start, timeout / 2);
  }
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  const ConsistentRead consistent;
  EXPECT_TRUE(consistent.Held()) << consistent.ErrorText();
  StartScan();
  EXPECT_EQ(Rest().size(), static_cast<std::size_t>(records_));
}

TEST_P(ReadAheadTest, RowsAddedDuringAConsistentReadAreReadByItAndCommittedAtItsEnd) {
  auto& sysconf = SYSCONF();
  {
    const ConsistentRead consistent;
    ASSERT_TRUE(consistent.Held()) << consistent.ErrorText();
    StartScan();
    ASSERT_EQ(sysconf.Next(), kOk);
    sysconf.Clear();
    sysconf.REC.TYPE = "SM1";
    sysconf.REC.PROGID = "888888";
    sysconf.REC.SORTDESC = "G2";
    ASSERT_EQ(sysconf.Add(), kOk) << sysconf.ErrorText();
    const std::vector<std::string> rest = Rest();
    EXPECT_EQ(rest.size(), static_cast<std::size_t>(records_));
    EXPECT_EQ(rest.back(), "888888");
  }
  EXPECT_EQ(StoredOrder().back(), "888888");
}

KORV_ON_BOTH_ENGINES(ReadAheadTest);

}  // namespace
}  // namespace qddf::test
