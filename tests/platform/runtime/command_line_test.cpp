#include "platform/runtime/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace korv {
namespace {

// A shortcut's command line as users write them: named values with and
// without '/', a switch, a switch with a value, and odd ones out.
const CommandLine kShortcut("korvalin", {
                                            "db=main",
                                            "/User=Ana",
                                            "USER=second",
                                            "path=C:\\data\\a=b",
                                            "/netall",
                                            "/Trace=2",
                                            "empty=",
                                            "plain",
                                            "-x=1",
                                            "/netallow=no",
                                        });

TEST(CommandLine, ValuesTable) {
  const struct {
    const char* key;
    std::optional<std::string> expected;
  } rows[] = {
      {"db", "main"},
      {"DB", "main"},
      {"/db", "main"},
      {"user", "Ana"},  // the first argument with the key wins
      {"path", "C:\\data\\a=b"},
      {"trace", "2"},
      {"empty", ""},
      {"netall", std::nullopt},  // a switch has no value
      {"plain", std::nullopt},
      {"x", std::nullopt},
      {"missing", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(kShortcut.Find(row.key), row.expected);
    EXPECT_EQ(kShortcut.Value(row.key), row.expected.value_or(""));
  }
}

TEST(CommandLine, SwitchesTable) {
  const struct {
    const char* name;
    bool present;
  } rows[] = {
      {"netall", true}, {"/NETALL", true}, {"trace", true},  // also with a value
      {"net", false},   {"netal", false},  {"db", false},    // db=main is no switch
      {"plain", false}, {"", false},       {"netallow", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(kShortcut.Has(row.name), row.present);
  }
}

TEST(CommandLine, FromArgvSeparatesTheProgram) {
  const char* argv[] = {"/opt/korvalin/bin/korvalin", "db=x", "/netall"};
  const CommandLine line(3, argv);
  EXPECT_EQ(line.Program(), "/opt/korvalin/bin/korvalin");
  EXPECT_EQ(line.Arguments(), (std::vector<std::string>{"db=x", "/netall"}));
  EXPECT_TRUE(line.Has("netall"));
  EXPECT_EQ(CommandLine(0, nullptr).Arguments().size(), 0u);
}

TEST(CommandLine, HidingAValueOverwritesEveryArgumentWithThatKeyInPlace) {
  std::vector<std::string> texts{"korvapp", "pw=secret", "/PW=two", "pwd=keep", "id=pw=keep", "pw", "pw="};
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  EXPECT_EQ(HideArgumentValues(static_cast<int>(argv.size()), argv.data(), "pw"), 3);
  EXPECT_EQ(
      std::vector<std::string>(argv.begin(), argv.end()),
      (std::vector<std::string>{"korvapp", "pw=xxxxxx", "/PW=xxx", "pwd=keep", "id=pw=keep", "pw", "pw="}));
}

TEST(CommandLine, WithValueReplacesTheFirstValueOfTheKeyOrAddsIt) {
  const CommandLine line("korvapp", {"id=ANNA", "/PW=-", "pw=second"});
  EXPECT_EQ(line.WithValue("pw", "s3cret").Arguments(),
            (std::vector<std::string>{"id=ANNA", "/PW=s3cret", "pw=second"}));
  EXPECT_EQ(line.WithValue("pw", "s3cret").Value("pw"), "s3cret");
  EXPECT_EQ(line.WithValue("db", "K1").Arguments(),
            (std::vector<std::string>{"id=ANNA", "/PW=-", "pw=second", "db=K1"}));
  EXPECT_EQ(line.Value("pw"), "-") << "the line itself stays as it was";
}

TEST(CommandLine, ProcessLineIsSetOnce) {
  ASSERT_TRUE(CommandLine::SetProcess(CommandLine("korvalin", {"db=first"})));
  EXPECT_FALSE(CommandLine::SetProcess(CommandLine("korvalin", {"db=second"})));
  EXPECT_EQ(CommandLine::Process().Value("db"), "first");
}

TEST(CommandLineStandardOptions, FindsHelpAndVersion) {
  using Option = StandardOptions::Option;
  const struct {
    std::vector<std::string> arguments;
    Option expected;
  } rows[] = {
      {{"--help"}, Option::Help},
      {{"-h"}, Option::Help},
      {{"db=x", "/?"}, Option::Help},
      {{"--version"}, Option::Version},
      {{"--version", "--help"}, Option::Version},  // the first one asked wins
      {{"/netall", "db=--help"}, Option::None},
      {{"--helpme", "-help", "/help", "-v"}, Option::None},
      {{}, Option::None},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.arguments));
    EXPECT_EQ(StandardOptions::Find(CommandLine("korvalin", row.arguments)), row.expected);
  }
}

TEST(CommandLineStandardOptions, PrintsTheTextAndExitsZero) {
  const StandardOptions options("Usage: korvalin [db=NAME] [/netall]", "korvalin 0.1.0\n");
  std::ostringstream help;
  EXPECT_EQ(options.Handle(CommandLine("korvalin", {"-h"}), help), 0);
  EXPECT_EQ(help.str(), "Usage: korvalin [db=NAME] [/netall]\n");
  std::ostringstream version;
  EXPECT_EQ(options.Handle(CommandLine("korvalin", {"--version"}), version), 0);
  EXPECT_EQ(version.str(), "korvalin 0.1.0\n");
  std::ostringstream none;
  EXPECT_EQ(options.Handle(CommandLine("korvalin", {"db=x"}), none), std::nullopt);
  EXPECT_EQ(none.str(), "");
}

}  // namespace
}  // namespace korv
