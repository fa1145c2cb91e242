/*
 * Checks what the journal writer puts on disk. Each test points KORVALIN_JOURNAL at a file in a
 * temporary folder of its own, writes step or call lines and then looks at the file: parsed where
 * the values matter, as raw text where the shape does. The folder is constructed before the
 * journal object, so the variable is unset again before the folder is removed.
 */
#include "modules/sdk/journal.h"

#include "module_test_support.h"
#include "platform/runtime/thread.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace korv {
namespace {

TEST(Journal, TextsBecomeJsonStringsThatReadBackAsWritten) {
  struct Case {
    std::string written;
    std::string readBack;  // as UTF-8
  };
  // The text with control characters is given its length, 13, since a bare literal would end at
  // the nul byte. It is split after \x07 because the e of "esc" would be read as one more hex
  // digit. In the last two cases each bad byte becomes one U+FFFD (EF BF BD): E9 gives one, the
  // cut-off E2 82 gives two.
  const std::vector<Case> cases{
      {"", ""},
      {"plain text", "plain text"},
      {"say \"hi\"", "say \"hi\""},
      {"C:\\Korvalin\\data", "C:\\Korvalin\\data"},
      {"line 1\nline 2\r\n\ttab", "line 1\nline 2\r\n\ttab"},
      {std::string("nul\0bell\x07"
                   "esc\x1b",
                   13),
       std::string("nul\0bell\x07"
                   "esc\x1b",
                   13)},
      {"M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x93\xA7", "M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x93\xA7"},
      // Windows-1252 bytes and a cut-off character are not UTF-8.
      {"Caf\xE9", "Caf\xEF\xBF\xBD"},
      {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  test::TempFolder temp;
  test::Journal journal(temp.Path());
  const ThreadNumber thread = AdoptCurrentThread();
  for (const Case& c : cases) journal::WriteCall("QDTX", 1, c.written, "");

  const auto lines = journal.Lines();
  // A line break written unescaped would split a record and raise this count; the loop below also
  // pairs line i with case i.
  ASSERT_EQ(lines.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Compared with its size, so that the text after the nul byte counts too.
    const QByteArray readBack = lines[i]["first"].toString().toUtf8();
    EXPECT_EQ(std::string(readBack.constData(), readBack.size()), cases[i].readBack) << "case " << i;
    EXPECT_EQ(lines[i]["thread"].toInt(), thread);
  }
}

TEST(Journal, LinesHaveTheirFixedShape) {
  test::TempFolder temp;
  test::Journal journal(temp.Path());
  const ThreadNumber thread = AdoptCurrentThread();
  journal::WriteStep("QDTX", journal::Step::Init);
  journal::WriteCall("QDTX", -12, "a", "b");
  journal::WriteStep("QDTX", journal::Step::Kill);

  std::ifstream in(journal.Path());
  const std::string t = std::to_string(thread);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  // Compared as text, because parsing would hide a changed field order or added blanks.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       R"({"module":"QDTX","step":"INIT","thread":)" + t + "}",
                       R"({"module":"QDTX","procedure":-12,"first":"a","second":"b","thread":)" + t + "}",
                       R"({"module":"QDTX","step":"KILL","thread":)" + t + "}",
                   }));
}

TEST(Journal, NothingIsWrittenWithoutTheVariable) {
  test::TempFolder temp;
  std::filesystem::path path;
  {
    // Only sets the variable and lends its path; at the closing brace the variable is unset, and a
    // writer that remembered the old path would create the file below.
    test::Journal journal(temp.Path());
    path = journal.Path();
  }
  journal::WriteStep("QDTX", journal::Step::Init);
  journal::WriteCall("QDTX", 1, "", "");
  EXPECT_FALSE(std::filesystem::exists(path));
  ::setenv("KORVALIN_JOURNAL", "", 1);
  journal::WriteCall("QDTX", 1, "", "");
  ::unsetenv("KORVALIN_JOURNAL");
  // Looks at the whole folder, so a file under another name would be noticed too.
  EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));
}

TEST(Journal, LinesFromManyThreadsNeverInterleave) {
  constexpr int kThreads = 8;
  constexpr int kLinesEach = 200;
  test::TempFolder temp;
  test::Journal journal(temp.Path());
  std::atomic<int> finished{0};
  std::vector<ThreadNumber> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.push_back(StartThread(
        [&, t] {
          // Long enough that a line written in pieces would show.
          const std::string text(3000, static_cast<char>('a' + t));
          for (int i = 0; i < kLinesEach; ++i)
            journal::WriteCall("QDR1", static_cast<std::int16_t>(i), text, text);
          ++finished;
        },
        0));
  }
  // The file is read only after every writer has counted itself finished, when all 8 * 200 = 1600
  // lines are written.
  ASSERT_TRUE(test::WaitUntil([&] { return finished == kThreads; }, std::chrono::seconds(30)));

  std::map<int, int> linesByThread;
  const auto lines = journal.Lines();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLinesEach));
  for (const auto& line : lines) {
    const int thread = line["thread"].toInt();
    const auto writer = std::find(threads.begin(), threads.end(), thread);
    ASSERT_NE(writer, threads.end()) << "written on a thread that is not a writer";
    // The writer's place in the list gives its letter: the third thread started, t = 2, wrote only
    // c.
    const std::string expected(3000, static_cast<char>('a' + (writer - threads.begin())));
    EXPECT_EQ(line["first"].toString().toStdString(), expected);
    EXPECT_EQ(line["second"].toString().toStdString(), expected);
    ++linesByThread[thread];
  }
  // The total alone would not show one thread's line lost and another's written twice.
  for (ThreadNumber thread : threads) EXPECT_EQ(linesByThread[thread], kLinesEach);
}

}  // namespace
}  // namespace korv
