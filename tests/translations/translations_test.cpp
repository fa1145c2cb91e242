// The launcher's own texts in German: every text marked in the sources is in
// the German translation file, translated, with the same placeholders; and
// the compiled catalogue is what the launcher answers with.
#include "platform/runtime/translation.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {

// Stays unfinished until ReadTs meets a translation element without a type attribute.
struct Entry {
  QString translation;
  bool finished = false;
};

// (context, source) -> its translation, from a .ts file.
QMap<QPair<QString, QString>, Entry> ReadTs(const QString& path) {
  QMap<QPair<QString, QString>, Entry> entries;
  QFile file(path);
  // A file that cannot be opened gives an empty map, not an error, so callers notice it by the
  // missing entries.
  if (!file.open(QIODevice::ReadOnly)) return entries;
  QXmlStreamReader xml(&file);
  QString context, source;
  Entry entry;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    if (xml.name() == u"name") {
      // The context name stands once, before its messages, so it is kept for each message until
      // the next name element.
      context = xml.readElementText();
    } else if (xml.name() == u"message") {
      source.clear();
      // Cleared for each message, so that one without a source or translation cannot inherit the
      // previous message's values.
      entry = {};
    } else if (xml.name() == u"source") {
      source = xml.readElementText();
    } else if (xml.name() == u"translation") {
      const QString type = xml.attributes().value("type").toString();
      // Qt Linguist files mark open or dropped entries with a type such as "unfinished" or
      // "vanished"; a finished translation has no type.
      entry.finished = type.isEmpty();
      entry.translation = xml.readElementText();
      // Stored here because the translation follows its source within a message. A repeated key
      // replaces the earlier entry.
      entries.insert({context, source}, entry);
    }
  }
  return entries;
}

// The placeholders of a text, sorted: "%1 %2 %1" gives "%1 %1 %2".
QStringList Placeholders(const QString& text) {
  QStringList found;
  for (const QRegularExpressionMatch& match : QRegularExpression("%[1-9]").globalMatch(text))
    found << match.captured();
  // Word order differs between languages, so order must not count: "%2 before %1" and "%1 after
  // %2" both give "%1 %2". Repeats stay in the list, so a dropped second "%1" still shows as a
  // difference.
  found.sort();
  return found;
}

TEST(Translations, EveryTextOfTheSourcesHasAGermanTranslationWithItsPlaceholders) {
  // The texts as the sources mark them today, gathered the way the translation files are kept.
  QTemporaryDir folder;
  const QString fresh = folder.filePath("fresh_de.ts");
  QStringList arguments = QString(KORV_LUPDATE_ARGUMENTS).split('|');
  arguments << "-ts" << fresh;
  QProcess lupdate;
  lupdate.setProcessChannelMode(QProcess::MergedChannels);
  lupdate.start(KORV_LUPDATE, arguments);
  // False when the program could not be started as well as after 60 seconds; stopping here keeps
  // the exit code from being read without a finished run.
  ASSERT_TRUE(lupdate.waitForFinished(60000));
  ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAll().toStdString();
  const auto marked = ReadTs(fresh);
  // With an empty map the loop below would check nothing and the test would pass.
  ASSERT_GT(marked.size(), 40) << "the sources' texts were not found";

  const auto german = ReadTs(KORV_SOURCE_DIR "/translations/korvalin_de.ts");
  // Goes from the sources to the German file only, so entries left there for texts no longer
  // marked are not reported.
  for (auto it = marked.begin(); it != marked.end(); ++it) {
    const QString where = it.key().first + ": " + it.key().second.left(60);
    const auto translated = german.find(it.key());
    if (translated == german.end()) {
      ADD_FAILURE() << "no German text for " << where.toStdString()
                    << " (make translations, then translate it)";
      // There is no entry to look into here; going on reports all missing texts in one run.
      continue;
    }
    EXPECT_TRUE(translated->finished && !translated->translation.trimmed().isEmpty())
        << "not translated: " << where.toStdString();
    EXPECT_EQ(Placeholders(translated->translation), Placeholders(it.key().second))
        << "placeholders differ in " << where.toStdString() << "\n  "
        << translated->translation.toStdString();
  }
}

TEST(Translations, TheCompiledCatalogueIsWhatTheLauncherAnswersWith) {
  // The folder and language are state shared by the whole process, so the steps below depend on
  // their order, and the folder is reset at the end.
  korv::SetTranslationFolder(KORV_BIN_DIR "/resources/translations");
  EXPECT_EQ(korv::Tr("QDTX", "Close"), "Close") << "English until a language is chosen";

  ASSERT_TRUE(korv::UseLanguage("de_DE"));
  EXPECT_EQ(korv::CurrentLanguage(), "de_DE");
  EXPECT_EQ(korv::Tr("QDTX", "Close"), "Schließen");
  EXPECT_EQ(korv::Fill(korv::Tr("QDTX", "%1: not loaded, %2"), {"QDR3", "die Datei ist nicht vorhanden"}),
            "QDR3: nicht geladen, die Datei ist nicht vorhanden");
  EXPECT_EQ(korv::Tr("QDTX", "a text nobody translated"), "a text nobody translated");
  // A source text beyond ASCII is found by its UTF-8, its accelerator mark kept.
  EXPECT_EQ(korv::Tr("FunctionFinder", "&Find Function\u2026"), "&Funktion suchen\u2026");

  // A failed choice does not keep the German chosen before: the language goes back to "en" and
  // texts come back as in the source.
  EXPECT_FALSE(korv::UseLanguage("fr")) << "there is no French catalogue";
  EXPECT_EQ(korv::CurrentLanguage(), "en");
  EXPECT_EQ(korv::Tr("QDTX", "Close"), "Close");
  EXPECT_TRUE(korv::UseLanguage("de-AT")) << "Austrian German falls back on German";
  EXPECT_EQ(korv::Tr("QDTX", "Close"), "Schließen");
  // Choosing English succeeds, unlike "fr", though both answer with the source texts.
  EXPECT_TRUE(korv::UseLanguage("en"));
  EXPECT_EQ(korv::Tr("QDTX", "Close"), "Close");
  korv::SetTranslationFolder({});
}

TEST(Translations, PlaceholdersAreFilledInTheTranslationsOrder) {
  EXPECT_EQ(korv::Fill("%2 before %1", {"one", "two"}), "two before one");
  EXPECT_EQ(korv::Fill("%1 and %3", {"one"}), "one and %3") << "a marker without an argument stays";
  EXPECT_EQ(korv::Fill("100% sure, %1", {"%2"}), "100% sure, %2") << "arguments are not filled again";
}

// The desktop's language, as korvapp takes it from the environment.
TEST(Translations, KorvappFollowsTheDesktopsLanguage) {
  const struct {
    const char* language;
    const char* firstLine;
  } cases[] = {
      {"de_DE.UTF-8", "Aufruf: korvapp"},
      {"C.UTF-8", "Usage: korvapp"},
      {"fr_FR.UTF-8", "Usage: korvapp"},
  };
  for (const auto& c : cases) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // These variables take precedence over LANG, so one inherited from the tester's desktop would
    // decide the outcome instead of the case's value.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) environment.remove(name);
    environment.insert("LANG", c.language);
    QProcess korvapp;
    korvapp.setProcessEnvironment(environment);
    korvapp.start(KORV_BIN_DIR "/korvapp", {"--help"});
    ASSERT_TRUE(korvapp.waitForFinished(30000));
    // Only the start of the help text is compared, so the rest may change freely.
    EXPECT_TRUE(QString::fromUtf8(korvapp.readAllStandardOutput()).startsWith(c.firstLine)) << c.language;
  }
}

}  // namespace
