// SF_GETCOMMANDLINE: every field of COMMANDLINEGROUP from its key, and the
// group's bytes where separately built modules read them.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>

#include "modules/qdsub1/command_line_group.h"
#include "modules/qdsub1/get_command_line.h"
#include "platform/runtime/command_line.h"
#include "support/packed_field.h"

using korv::testing::Field;

namespace qdsub1::test {
namespace {

// Sends one command line with a value for each of the group's eleven text fields through
// SF_GETCOMMANDLINE and checks the outcome in two ways: through the fields themselves and through
// the raw bytes of the group. Both checks loop over the table of Cases(), and FullLine() builds
// its arguments from the same rows, so a new key needs one new row. A last test reads a second,
// shorter line into a filled group to show that old values do not survive.
struct FieldCase {
  const char* argument;  // as a calling program writes it
  const char* expected;  // what the field holds, trailing blanks aside
  std::size_t offset;    // where the field starts in the group's bytes
  std::size_t width;
  std::function<std::string(const COMMANDLINEGROUP&)> field;
};

// 200 characters more than WEB_PARAM is wide, so the tests can tell a value cut at 1000 from one
// that is lost or runs into EMAIL.
const std::string kLongWebParam(1200, 'w');

// Each offset is the one before plus its width: 0 + 20 = 20, 20 + 10 = 30, and so on to 1330 + 250
// = 1580, where the numbers start. The keys vary in letter case and leading slash on purpose, and
// "/param2=a=b" shows that only the first equals sign separates key from value.
std::vector<FieldCase> Cases() {
  return {
      {"cmd=SENDMAIL", "SENDMAIL", 0, 20, [](const auto& g) { return g.CMD_FN.str(); }},
      {"/DB=NORDWIND-EXTRA", "NORDWIND-E", 20, 10, [](const auto& g) { return g.CMD_COM.str(); }},
      {"Tp=INV", "INV", 30, 20, [](const auto& g) { return g.CMD_TP.str(); }},
      {"param1=first one", "first one", 50, 40, [](const auto& g) { return g.CMD_PARAM1.str(); }},
      {"/param2=a=b", "a=b", 90, 40, [](const auto& g) { return g.CMD_PARAM2.str(); }},
      {"PARAM3=third", "third", 130, 40, [](const auto& g) { return g.CMD_PARAM3.str(); }},
      {"pw=Job-Secret-77", "Job-Secret-77", 170, 30, [](const auto& g) { return g.PW.str(); }},
      {"/ID=mailrobot", "mailrobot", 200, 30, [](const auto& g) { return g.ID.str(); }},
      {nullptr, nullptr, 230, 1000, [](const auto& g) { return g.WEB_PARAM.str(); }},
      {"/Email=ann@example.com", "ann@example.com", 1230, 100, [](const auto& g) { return g.EMAIL.str(); }},
      {"webaddr=https://example.com/a?b=c", "https://example.com/a?b=c", 1330, 250,
       [](const auto& g) { return g.WEB_ADDR.str(); }},
  };
}

korv::CommandLine FullLine() {
  std::vector<std::string> arguments;
  for (const FieldCase& c : Cases()) {
    // The row without an argument is the web parameter, whose long text is joined to its key here.
    arguments.push_back(c.argument ? c.argument : "webparam=" + kLongWebParam);
  }
  return korv::CommandLine("korvapp", arguments);
}

TEST(CommandLineGroup, EachKeyFillsItsFieldCutToItsWidth) {
  COMMANDLINEGROUP group{};
  // Values other than zero, so that a call which clears the whole group would be noticed.
  group.RETVAL = 5;
  group.PROC_TYPE = 1;
  SF_GETCOMMANDLINE(group, FullLine());
  for (const FieldCase& c : Cases()) {
    const std::string expected = c.expected ? c.expected : kLongWebParam.substr(0, 1000);
    EXPECT_EQ(c.field(group), expected) << (c.argument ? c.argument : "webparam");
  }
  EXPECT_EQ(Field(group.RETVAL), 5) << "the driver's numbers stay";
  EXPECT_EQ(Field(group.PROC_TYPE), 1);
}

TEST(CommandLineGroup, SitsAtItsDocumentedBytes) {
  COMMANDLINEGROUP group{};
  group.RETVAL = 0x0102;
  group.PROC_TYPE = -2;
  SF_GETCOMMANDLINE(group, FullLine());
  std::array<char, 1584> bytes{};
  // The copy below reads this many bytes: 1580 of text and two numbers of two bytes each.
  static_assert(sizeof(group) == bytes.size());
  std::memcpy(bytes.data(), &group, bytes.size());
  const std::string_view raw(bytes.data(), bytes.size());
  for (const FieldCase& c : Cases()) {
    std::string expected = c.expected ? c.expected : kLongWebParam.substr(0, 1000);
    // The fields are blank-padded to their full width, with no zero byte at the end, so "INV" is
    // compared as INV and 17 blanks.
    expected.resize(c.width, ' ');
    EXPECT_EQ(raw.substr(c.offset, c.width), expected) << "at byte " << c.offset;
  }
  // 0x0102 is stored as 02 01, and -2 is 0xFFFE, stored as FE FF. The length 4 is given so that
  // the text is taken by count.
  EXPECT_EQ(raw.substr(1580, 4), std::string_view("\x02\x01\xfe\xff", 4))
      << "RETVAL, PROC_TYPE little-endian";
}

TEST(CommandLineGroup, AKeyNotOnTheLineLeavesItsFieldBlank) {
  COMMANDLINEGROUP group{};
  SF_GETCOMMANDLINE(group, FullLine());
  // The group is still full from the first line, so a blank field below means that this call
  // cleared it.
  SF_GETCOMMANDLINE(group, korv::CommandLine("korvapp", {"cmd=GENINV", "/netall"}));
  EXPECT_EQ(group.CMD_FN, "GENINV");
  for (const FieldCase& c : Cases()) {
    // CMD_FN starts at byte 0 and is the one field this line has a key for.
    if (c.offset == 0) continue;
    EXPECT_EQ(c.field(group), "") << "field at byte " << c.offset;
  }
}

}  // namespace
}  // namespace qdsub1::test
