#include "platform/runtime/ini_file.h"

#include "platform/runtime/regular_file.h"
#include "platform/runtime/translation.h"
#include "platform/runtime/view.h"
#include "support/wait.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korv {
namespace {

const std::string kFixture = std::string(KORV_TEST_FIXTURES) + "/windows.ini";

// The 64 KiB value of the fixture: a pattern that shows any truncation or
// shift, ending in a marker.
std::string LongValue() {
  std::string value;
  while (value.size() < 65536 - 3) {
    value += "0123456789abcdef";
  }
  value.resize(65536 - 3);
  return value + "END";
}

std::string ReadAll(const std::string& path) {
  QFile file(QString::fromStdString(path));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
  return file.readAll().toStdString();
}

void WriteAll(const std::string& path, const std::string& bytes) {
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path;
  ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string PlatformEol() {
#ifdef Q_OS_WIN
  return "\r\n";
#else
  return "\n";
#endif
}

class IniTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  std::string PathOf(const char* name) const { return dir_.filePath(name).toStdString(); }
  std::string CopyOfFixture() const {
    const std::string path = PathOf("windows.ini");
    WriteAll(path, ReadAll(kFixture));
    return path;
  }

  QTemporaryDir dir_;
};

TEST(IniRead, WindowsFileTable) {
  const std::string missing = "<missing>";
  const struct {
    const char* section;
    const char* key;
    std::string expected;
  } rows[] = {
      {"Database", "Server", "db01.example.local"},
      {"DATABASE", "server", "db01.example.local"},  // the first of a duplicated key wins
      {" database ", " SERVER ", "db01.example.local"},
      {"Database", "Path", "C:\\Program Files\\Korvalin\\data\\"},
      {"Database", "Share", "\\\\fileserver\\crm$"},
      {"Database", "Columns", "name,phone,,email"},
      {"Database", "Quoted", "  padded value  "},
      {"Database", "Single", "single quoted"},
      {"Database", "QuotedAround", "inner"},
      {"Database", "Mismatched", "\"open only"},
      {"Database", "MixedQuotes", "\"a'"},
      {"Database", "InnerQuotes", "say \"hi\" now"},
      {"Database", "EmptyQuotes", ""},
      {"Database", "Semicolon", "abc ; not a comment"},
      {"Database", "Hash", "#not a comment"},
      {"Database", "Equals", "a=b=c"},
      {"Database", "Empty", ""},
      {"Database", "Tabbed", "value with tab"},
      {"Database", "; indented comment", missing},
      {"Database", "just some text without equals", missing},
      {"Database", "", missing},
      {"Database", "Extra", missing},  // only in the second [database], which is ignored
      {"Database", "Orphan", missing},
      {"UserPreference", "Name",
       "Ren\xC3\xA9"
       "e"},
      {"UserPreference", "Price", "\xE2\x82\xAC 5"},
      {"UserPreference", "Apostrophe", "it\xE2\x80\x99s"},
      {"UserPreference", "Undefined", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
      {"UserPreference", "Long", LongValue()},
      {"mixed case", "LASTUSER", "Ana"},
      {"NoSuchSection", "Server", missing},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.section) + " / " + row.key);
    EXPECT_EQ(IniFile::Read(kFixture, row.section, row.key, missing), row.expected);
  }
}

TEST(IniRead, SectionsAndKeysInFileOrderOnce) {
  EXPECT_EQ(IniFile::Sections(kFixture),
            (std::vector<std::string>{"Database", "UserPreference", "MiXeD Case"}));
  EXPECT_EQ(IniFile::Keys(kFixture, "userpreference"),
            (std::vector<std::string>{"Name", "Price", "Apostrophe", "Undefined", "Long"}));
  const std::vector<std::string> keys = IniFile::Keys(kFixture, "DATABASE");
  EXPECT_EQ(keys.front(), "Server");
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "server"), 0);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "Extra"), 0);
}

TEST(IniRead, LineEndingsAndEncodings) {
  const struct {
    const char* name;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"LF", "[S]\nKey=lf\n", "lf"},
      {"no final line ending", "[S]\r\nKey=last", "last"},
      {"UTF-8 with BOM", "\xEF\xBB\xBF[S]\r\nKey=\xC3\xA9t\xC3\xA9\r\n", "\xC3\xA9t\xC3\xA9"},
      {"BOM line is still a section", "\xEF\xBB\xBF[s]\nkey=x\n", "x"},
      {"Windows-1252", "[S]\r\nKey=caf\xE9\r\n", "caf\xC3\xA9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IniDocument::Parse(c.bytes).Value("S", "KEY"), c.expected);
  }
}

TEST_F(IniTest, MissingFileOrFolderReadsDefault) {
  EXPECT_EQ(IniFile::Read(PathOf("none.ini"), "S", "K", "fallback"), "fallback");
  EXPECT_EQ(IniFile::Read(PathOf("no/folder.ini"), "S", "K", "fallback"), "fallback");
  EXPECT_TRUE(IniFile::Sections(PathOf("none.ini")).empty());
}

// Each write must change exactly the one line it is about; the rest of the
// user's file stays byte for byte as the Windows launcher left it.
TEST_F(IniTest, WriteToWindowsFileChangesOneLine) {
  const std::string original = ReadAll(kFixture);
  const std::string longLine = "Long=" + LongValue() + "\r\n";
  const struct {
    const char* name;
    const char* section;
    const char* key;
    std::string value;
    std::string from;  // the expected file is the original with `from`
    std::string to;    // replaced by `to`
    std::string readBack;
  } cases[] = {
      {"existing key, other case, spacing kept", "DATABASE", "server", "db02",
       "Server = db01.example.local \r\n", "Server = db02\r\n", "db02"},
      {"indentation and tabs kept", "database", "tabbed", "x", "\tTabbed\t=\tvalue with tab\t\r\n",
       "\tTabbed\t=\tx\r\n", "x"},
      {"64 KiB value replaced", "UserPreference", "Long", "short", longLine, "Long=short\r\n", "short"},
      {"value with outer blanks is quoted", "Database", "Quoted", "  new  ",
       "Quoted=\"  padded value  \"\r\n", "Quoted=\"  new  \"\r\n", "  new  "},
      {"new key after the last entry", "Database", "Region", "Nord", "server=second occurrence loses\r\n",
       "server=second occurrence loses\r\nRegion=Nord\r\n", "Nord"},
      {"key of a later duplicate section goes to the first", "Database", "Extra", "first",
       "server=second occurrence loses\r\n", "server=second occurrence loses\r\nExtra=first\r\n", "first"},
      {"new key before trailing blank lines", "mixed case", "Theme", "dark", "LastUser=Ana\r\n",
       "LastUser=Ana\r\nTheme=dark\r\n", "dark"},
      {"new section at the end", "Fresh", "Key", "v", "LastUser=Ana\r\n\r\n",
       "LastUser=Ana\r\n\r\n[Fresh]\r\nKey=v\r\n", "v"},
      {"Windows-1252 text", "userpreference", "Name", "Zo\xC3\xAB \xE2\x82\xAC",
       "Name=Ren\xE9"
       "e\r\n",
       "Name=Zo\xEB \x80\r\n", "Zo\xC3\xAB \xE2\x82\xAC"},
      {"beyond Windows-1252", "UserPreference", "Apostrophe", "\xE6\x97\xA5\xE6\x9C\xAC",
       "Apostrophe=it\x92s\r\n", "Apostrophe=??\r\n", "??"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = CopyOfFixture();
    ASSERT_EQ(IniFile::Write(path, c.section, c.key, c.value), IniWriteResult::Ok);
    EXPECT_EQ(ReadAll(path), Replaced(original, c.from, c.to));
    EXPECT_EQ(IniFile::Read(path, c.section, c.key), c.readBack);
  }
}

// A Windows-1252 file is known by bytes that are not UTF-8. A change that
// takes out the last of them must not leave the other texts to be read as
// UTF-8: "\xC3\xA9" here is "Ã©" in Windows-1252 and "é" in UTF-8.
TEST(IniWrite, AWindowsFileKeepsItsTextsWhenTheLastByteThatIsNotUtf8Goes) {
  IniDocument document = IniDocument::Parse("[S]\r\nA=caf\xE9\r\nB=\xC3\xA9t\xC3\xA9\r\n");
  ASSERT_EQ(document.Encoding(), TextEncoding::Windows1252);
  const std::optional<std::string> before = document.Value("S", "B");
  ASSERT_EQ(document.Set("S", "A", "cafe"), IniWriteResult::Ok);
  const IniDocument reread = IniDocument::Parse(document.Bytes());
  EXPECT_EQ(reread.Value("S", "A"), "cafe");
  EXPECT_EQ(reread.Value("S", "B"), before);
  EXPECT_EQ(reread.Value("S", "B"), "\xC3\x83\xC2\xA9t\xC3\x83\xC2\xA9");
}

// When that change is the value that held the last such byte, the file
// becomes UTF-8 and the new value is written whole, even a character that
// Windows-1252 lacks; while the file stays Windows-1252 that character is '?'.
// What the document holds after the change is what the file reads back.
TEST(IniWrite, AWindowsFileThatBecomesUtf8TakesTheNewValueWhole) {
  const struct {
    const char* name;
    std::string before;
    std::string value;
    std::string after;
    TextEncoding encoding;
  } cases[] = {
      {"invisible character that is no BOM", "[S]\r\nA=\x80\r\nB=\xC3\xA9\r\n",
       "De\xEF\xBB\xBF"
       "ch",
       "[S]\r\nA=De\xEF\xBB\xBF"
       "ch\r\nB=\xC3\x83\xC2\xA9\r\n",
       TextEncoding::Utf8},
      {"text beyond Windows-1252", "[S]\r\nA=caf\xE9\r\nB=\xC3\xA9\r\n", "\xE6\x97\xA5",
       "[S]\r\nA=\xE6\x97\xA5\r\nB=\xC3\x83\xC2\xA9\r\n", TextEncoding::Utf8},
      {"quoted, with outer blanks", "[S]\nA=\x80\nB=\xC3\xA9\n", " \xE6\x97\xA5 ",
       "[S]\nA=\" \xE6\x97\xA5 \"\nB=\xC3\x83\xC2\xA9\n", TextEncoding::Utf8},
      {"still Windows-1252 elsewhere", "[S]\r\nA=caf\xE9\r\nB=\xE9\r\n", "\xE6\x97\xA5",
       "[S]\r\nA=?\r\nB=\xE9\r\n", TextEncoding::Windows1252},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IniDocument document = IniDocument::Parse(c.before);
    ASSERT_EQ(document.Encoding(), TextEncoding::Windows1252);
    const std::optional<std::string> other = document.Value("S", "B");
    ASSERT_EQ(document.Set("S", "A", c.value), IniWriteResult::Ok);
    EXPECT_EQ(document.Bytes(), c.after);
    EXPECT_EQ(document.Encoding(), c.encoding);
    const IniDocument reread = IniDocument::Parse(document.Bytes());
    EXPECT_EQ(reread.Encoding(), c.encoding);
    EXPECT_EQ(reread.Value("S", "A"), c.encoding == TextEncoding::Utf8 ? c.value : "?");
    EXPECT_EQ(document.Value("S", "A"), reread.Value("S", "A"));
    EXPECT_EQ(reread.Value("S", "B"), other);
  }
}

TEST_F(IniTest, WriteKeepsEachFilesShape) {
  const std::string eol = PlatformEol();
  const struct {
    const char* name;
    std::optional<std::string> before;  // nullopt: no file yet
    const char* section;
    const char* key;
    const char* value;
    std::string after;
  } cases[] = {
      {"new file", std::nullopt, "S", "Key", "v", "[S]" + eol + "Key=v" + eol},
      {"empty file", "", "S", "Key", "v", "[S]" + eol + "Key=v" + eol},
      {"LF file", "[S]\nA=1\n", "S", "B", "2", "[S]\nA=1\nB=2\n"},
      {"no final line ending, new key", "[S]\r\nA=1", "S", "B", "2", "[S]\r\nA=1\r\nB=2"},
      {"no final line ending, existing key", "[S]\r\nA=1", "S", "A", "3", "[S]\r\nA=3"},
      {"section without entries", "[S]\n\n[T]\n", "S", "K", "v", "[S]\nK=v\n\n[T]\n"},
      {"comment after the last entry stays after", "[S]\nA=1\n; about T\n[T]\n", "S", "B", "2",
       "[S]\nA=1\nB=2\n; about T\n[T]\n"},
      {"BOM kept", "\xEF\xBB\xBF[S]\nA=1\n", "S", "A", "\xC3\xA9", "\xEF\xBB\xBF[S]\nA=\xC3\xA9\n"},
      {"ASCII file takes UTF-8", "[S]\nA=1\n", "S", "A", "\xE2\x82\xAC", "[S]\nA=\xE2\x82\xAC\n"},
      {"quoted value stays quoted once more", "[S]\nA=1\n", "S", "A", "\"x\"", "[S]\nA=\"\"x\"\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = PathOf("shape.ini");
    QFile::remove(QString::fromStdString(path));
    if (c.before) {
      WriteAll(path, *c.before);
    }
    ASSERT_EQ(IniFile::Write(path, c.section, c.key, c.value), IniWriteResult::Ok);
    EXPECT_EQ(ReadAll(path), c.after);
  }
}

TEST_F(IniTest, ValuesReadBackExactly) {
  const std::string path = PathOf("values.ini");
  const std::string values[] = {
      "",     "  leading",        "trailing  ",          "\"quoted\"",           "'single'",  "\"", "'",
      "\"\"", "a,b\\c;d#e=f [x]", "\\\\server\\share\\", "\xC3\xA9\xE2\x82\xAC", LongValue(),
  };
  for (const std::string& value : values) {
    SCOPED_TRACE(value.substr(0, 40));
    ASSERT_EQ(IniFile::Write(path, "Values", "Key", value), IniWriteResult::Ok);
    EXPECT_EQ(IniFile::Read(path, "Values", "Key", "<missing>"), value);
  }
  EXPECT_EQ(IniFile::Keys(path, "Values"), std::vector<std::string>{"Key"});
}

TEST_F(IniTest, RefusesWhatNoLineCanHold) {
  const std::string path = CopyOfFixture();
  const std::string original = ReadAll(path);
  const struct {
    const char* section;
    const char* key;
    std::string value;
    IniWriteResult result;
  } cases[] = {
      {"Database", "Key", "two\r\nlines", IniWriteResult::InvalidValue},
      {"Database", "Key", std::string("nul\0byte", 8), IniWriteResult::InvalidValue},
      {"Database", "a=b", "v", IniWriteResult::InvalidName},
      {"Database", "  ", "v", IniWriteResult::InvalidName},
      {"Database", ";Key", "v", IniWriteResult::InvalidName},
      {"Database", "[Key]", "v", IniWriteResult::InvalidName},
      {"a]b", "Key", "v", IniWriteResult::InvalidName},
      {"", "Key", "v", IniWriteResult::InvalidName},
      {"Database", "\xE6\x97\xA5", "v", IniWriteResult::InvalidName},  // not in Windows-1252
      {"Database", "Key",
       "\xD9"
       "4",
       IniWriteResult::InvalidValue},  // not UTF-8
      {"\xFF", "Key", "v", IniWriteResult::InvalidName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + " / " + c.key);
    EXPECT_EQ(IniFile::Write(path, c.section, c.key, c.value), c.result);
  }
  EXPECT_EQ(ReadAll(path), original);
}

TEST_F(IniTest, MissingFolderIsAnErrorAndIsNotCreated) {
  EXPECT_EQ(IniFile::Write(PathOf("missing/settings.ini"), "S", "K", "v"), IniWriteResult::FolderMissing);
  EXPECT_FALSE(QDir(dir_.filePath("missing")).exists());
}

TEST_F(IniTest, ConcurrentWritersToOneFileAllLand) {
  const std::string path = PathOf("shared.ini");
  constexpr int kPerThread = 40;
  const auto writer = [&path](const std::string& prefix) {
    for (int i = 0; i < kPerThread; ++i) {
      EXPECT_EQ(IniFile::Write(path, "Shared", prefix + std::to_string(i), std::to_string(i)),
                IniWriteResult::Ok);
    }
  };
  std::thread first(writer, "first");
  std::thread second(writer, "second");
  first.join();
  second.join();
  EXPECT_EQ(IniFile::Keys(path, "Shared").size(), 2u * kPerThread);
  for (int i = 0; i < kPerThread; ++i) {
    EXPECT_EQ(IniFile::Read(path, "Shared", "first" + std::to_string(i)), std::to_string(i));
    EXPECT_EQ(IniFile::Read(path, "Shared", "second" + std::to_string(i)), std::to_string(i));
  }
}

}  // namespace
}  // namespace korv

namespace korv {
namespace {

// Notes the messages the user would see.
class NotingView final : public korv::View {
 public:
  bool Interactive() const override { return false; }
  void Update(const korv::WindowChanges&) override {}
  std::int32_t MessageBox(const korv::MessageBoxRequest& request) override {
    std::lock_guard lock(mutex_);
    texts_.push_back(request.text);
    return request.defaultButton;
  }
  void SetBusyCursor(bool) override {}
  std::vector<std::string> Texts() const {
    std::lock_guard lock(mutex_);
    return texts_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> texts_;
};

// Runs `read` on a thread of its own; true when it came back by itself. A read
// stuck at a named pipe's open is let go by opening the pipe's other end.
bool ReturnsWithoutWaiting(const std::function<void()>& read, const std::string& pipe) {
  std::atomic<bool> done{false};
  std::thread reader([&] {
    read();
    done = true;
  });
  const bool returned = korv::test::WaitUntil([&] { return done.load(); });
  if (!returned) {
    const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  reader.join();
  return returned;
}

TEST_F(IniTest, ANamedPipeOrAFolderInPlaceOfTheFileIsRefusedWithoutWaitingAndNamedOnce) {
  auto view = std::make_shared<NotingView>();
  korv::InstallView(view);
  const std::string pipe = PathOf("menu.ini");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string folder = PathOf("folder.ini");
  ASSERT_TRUE(QDir(QString::fromStdString(dir_.path().toStdString())).mkdir("folder.ini"));

  for (const std::string& path : {pipe, folder}) {
    std::string value = "unread";
    EXPECT_TRUE(
        ReturnsWithoutWaiting([&] { value = korv::IniFile::Read(path, "Language", "Menu", "0"); }, path))
        << path << ": the read waited";
    EXPECT_EQ(value, "0") << path;
    korv::IniWriteResult written = korv::IniWriteResult::Ok;
    EXPECT_TRUE(
        ReturnsWithoutWaiting([&] { written = korv::IniFile::Write(path, "Language", "Menu", "1"); }, path));
    EXPECT_EQ(written, korv::IniWriteResult::NotAFile) << path;
  }
  struct stat status {};
  ASSERT_EQ(::stat(pipe.c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the pipe is left as it was";

  const std::vector<std::string> texts = view->Texts();
  korv::InstallView(nullptr);
  ASSERT_EQ(texts.size(), 2u) << "each refused file is named once";
  EXPECT_NE(texts[0].find(pipe + ": it is a named pipe, not a regular file"), std::string::npos) << texts[0];
  EXPECT_NE(texts[1].find(folder + ": it is a folder, not a regular file"), std::string::npos) << texts[1];
}

// A German user is told in German, and what the file is, too; standard error
// keeps the English of the reason.
TEST_F(IniTest, ARefusedFileIsNamedToAGermanUserInGerman) {
  auto view = std::make_shared<NotingView>();
  korv::InstallView(view);
  korv::SetTranslationFolder(KORV_BIN_DIR "/resources/translations");
  ASSERT_TRUE(korv::UseLanguage("de"));
  const std::string pipe = PathOf("german.ini");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(korv::IniFile::Read(pipe, "Language", "Menu", "0"), "0");
  const std::vector<std::string> texts = view->Texts();
  korv::UseLanguage("en");
  korv::SetTranslationFolder({});
  korv::InstallView(nullptr);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0],
            "Korvalin liest " + pipe +
                " nicht: es handelt sich um eine benannte Pipe, nicht um eine normale Datei. Was dort "
                "liegt, wird nicht verwendet; legen Sie die Datei selbst an diese Stelle.");
  EXPECT_EQ(NotARegularFile(pipe), "it is a named pipe, not a regular file");
}

}  // namespace
}  // namespace korv
