// A PostgreSQL server that goes away during a session (a restart, the
// network): the call in flight and the ones after it fail at once with the
// module's code and a message naming the server, and once the server is back
// the next call reconnects and works. The server is the test's own, so the
// cases running beside it keep the shared one.
#include "qddf_test_support.h"

#include <chrono>
#include <cstdlib>

#include "modules/qddf/system.h"

namespace qddf::test {
namespace {

using Clock = std::chrono::steady_clock;

TEST(DroppedPostgreSQLServer, CallsFailAtOnceNamingTheServerAndWorkAgainOnceItIsBack) {
  if (korv::test::PostgresConnection() == nullptr) {
    GTEST_SKIP() << korv::test::SkipWithoutPostgres();
  }
  korv::test::PrivateServer server;
  ASSERT_TRUE(server.ok());
  ASSERT_TRUE(server.Administer("CREATE DATABASE korvalin"));
  const DatabaseSettings settings = server.Settings("korvalin");
  std::string text;
  ASSERT_EQ(CreateSchema(settings, text), kOk) << text;
  SetDatabaseSettings(settings);
  SetPasswordCost(MinimumPasswordCost());
  SetBusyTimeout(std::chrono::milliseconds(2000));
  ASSERT_EQ(StoreUser("ANNA", "Winter-Sonne 42", true), kOk);
  Execute(settings,
          "INSERT INTO sysconf (type, progid, sortdesc) VALUES ('SM1', '001000', 'A'), "
          "('SM1', '002000', 'B')");

  CDRXSYSTEM system;
  ASSERT_EQ(system.CHECKPASSWORDA("ANNA", "Winter-Sonne 42"), kOk);
  auto& sysconf = SYSCONF();
  ASSERT_EQ(sysconf.Open(), kOk);
  {
    // A menu load in flight: its held read ends with the connection.
    const ConsistentRead consistent;
    ASSERT_TRUE(consistent.Held()) << consistent.ErrorText();
    sysconf.Clear();
    sysconf.REC.TYPE = "SM1";
    ASSERT_EQ(sysconf.Set(SYSCONF_DK_TYPEDESC), kOk);
    ASSERT_EQ(sysconf.Next(), kOk);

    ASSERT_TRUE(server.Halt());
    const auto start = Clock::now();
    // The batch already read is handed out; the next query finds the server gone.
    std::int32_t result = kOk;
    for (int i = 0; i < 3 && result == kOk; ++i) result = sysconf.Next();
    EXPECT_EQ(result, kUnreachable) << sysconf.ErrorText();
    EXPECT_NE(sysconf.ErrorText().find(DescribeDatabase(settings)), std::string::npos) << sysconf.ErrorText();
    EXPECT_EQ(system.CHECKUSERID("ANNA"), kUnreachable);
    EXPECT_EQ(system.CHECKPASSWORDA("ANNA", "Winter-Sonne 42"), kUnreachable);
    sysconf.REC.TYPE = "SM1";
    sysconf.REC.SORTDESC = "A";
    EXPECT_EQ(sysconf.Get(SYSCONF_DK_TYPEDESC), kUnreachable);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20)) << "nothing waits for the server for long";

    // Back again, but the held read went with the old connection: nothing
    // is read from a new one as if it were still held.
    ASSERT_TRUE(server.Resume());
    EXPECT_EQ(system.CHECKUSERID("ANNA"), kUnreachable);
  }

  EXPECT_EQ(system.CHECKPASSWORDA("ANNA", "Winter-Sonne 42"), kOk);
  sysconf.REC.TYPE = "SM1";
  sysconf.REC.SORTDESC = "B";
  EXPECT_EQ(sysconf.Get(SYSCONF_DK_TYPEDESC), kOk) << sysconf.ErrorText();
  EXPECT_EQ(sysconf.REC.PROGID, "002000");
  {
    const ConsistentRead consistent;
    EXPECT_TRUE(consistent.Held()) << consistent.ErrorText();
  }
  CloseThreadFiles();
  SetDatabaseFile({});
}

// SslMode=verify-full with the office's CA file: the connection is made when
// the server's certificate is signed by that CA for the name connected to,
// and refused, saying so, when it is not.
TEST(PostgreSQLOverTls, VerifyFullConnectsWithTheOfficesCaAndRefusesAnother) {
  if (korv::test::PostgresConnection() == nullptr) {
    GTEST_SKIP() << korv::test::SkipWithoutPostgres();
  }
  korv::test::PrivateServer server(korv::test::PrivateServer::Tls::kYes);
  ASSERT_TRUE(server.ok());
  ASSERT_TRUE(server.Administer("CREATE DATABASE korvalin"));
  DatabaseSettings settings = server.Settings("korvalin");
  settings.host = "localhost";
  settings.sslMode = "verify-full";
  settings.sslRootCert = server.Folder() + "/ca.crt";
  std::string text;
  ASSERT_EQ(CreateSchema(settings, text), kOk) << text;
  SetDatabaseSettings(settings);
  EXPECT_EQ(SYSCONF().Open(), kOk) << SYSCONF().ErrorText();
  CloseThreadFiles();

  // Another authority's certificate file: the server's certificate is not
  // trusted, and nothing is read.
  const std::string other = server.Folder() + "/other-ca.crt";
  ASSERT_EQ(std::system(("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
                         "-subj /CN=Other -keyout " +
                         server.Folder() + "/other-ca.key -out " + other + " 2>/dev/null")
                            .c_str()),
            0);
  settings.sslRootCert = other;
  SetDatabaseSettings(settings);
  EXPECT_NE(SYSCONF().Open(), kOk);
  EXPECT_NE(SYSCONF().ErrorText().find("certificate"), std::string::npos) << SYSCONF().ErrorText();
  CloseThreadFiles();
  SetDatabaseFile({});
}

}  // namespace
}  // namespace qddf::test
