#include "platform/runtime/translation.h"

#include "platform/runtime/runtime.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QTranslator>

#include <memory>
#include <mutex>
#include <shared_mutex>

namespace korv {
namespace {

struct Catalogue {
  std::shared_mutex mutex;
  std::string folder;
  std::string language = "en";
  std::unique_ptr<QTranslator> own;  // korvalin_<language>.qm
};

Catalogue& Current() {
  // Never destroyed: a thread may translate while the process exits.
  static Catalogue* catalogue = new Catalogue;
  return *catalogue;
}

// "de-DE" and "de_DE" are the same; "de_DE" falls back to "de".
std::string Normal(std::string_view language) {
  std::string normal(language);
  for (char& c : normal) {
    if (c == '-') c = '_';
  }
  return normal;
}

std::unique_ptr<QTranslator> Load(const std::string& folder, const std::string& language) {
  auto translator = std::make_unique<QTranslator>();
  // QTranslator::load tries korvalin_de_DE.qm, then korvalin_de.qm.
  if (translator->load(QStringLiteral("korvalin_") + QString::fromStdString(language),
                       QString::fromStdString(folder))) {
    return translator;
  }
  return nullptr;
}

// Qt hands a queued call to the other thread under locks of its own, which
// the thread checker cannot see. This lock it sees: the caller holds it while
// the call is made and posted, and the call takes it before it reads what it
// carries, so everything the caller wrote into it is ordered before.
std::mutex& QtLanguageHandOver() {
  static std::mutex handOver;
  return handOver;
}

// Qt's own texts (standard buttons and the like) in `language`, installed on
// the thread that owns the application object, which the language change
// notifies widgets from.
void UseQtLanguage(const std::string& language) {
  QCoreApplication* application = QCoreApplication::instance();
  if (!application) return;
  const std::lock_guard handOver(QtLanguageHandOver());
  QMetaObject::invokeMethod(
      application,
      [language] {
        { const std::lock_guard received(QtLanguageHandOver()); }
        static QPointer<QTranslator> installed;
        if (installed) {
          QCoreApplication::removeTranslator(installed);
          delete installed;
        }
        if (language == "en") return;
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(QStringLiteral("qtbase_") + QString::fromStdString(language),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
          QCoreApplication::installTranslator(translator);
          installed = translator;
        } else {
          delete translator;
        }
      },
      Qt::QueuedConnection);
}

}  // namespace

std::string Tr(const char* context, const char* text) {
  Catalogue& catalogue = Current();
  std::shared_lock lock(catalogue.mutex);
  if (!catalogue.own) return text;
  const QString translated = catalogue.own->translate(context, text);
  return translated.isEmpty() ? std::string(text) : translated.toStdString();
}

std::string Fill(std::string_view text, std::initializer_list<std::string_view> arguments) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      const std::size_t index = static_cast<std::size_t>(text[i + 1] - '1');
      if (index < arguments.size()) {
        out.append(*(arguments.begin() + index));
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

void SetTranslationFolder(std::string folder) {
  Catalogue& catalogue = Current();
  std::unique_lock lock(catalogue.mutex);
  catalogue.folder = std::move(folder);
}

std::string TranslationFolder() {
  {
    Catalogue& catalogue = Current();
    std::shared_lock lock(catalogue.mutex);
    if (!catalogue.folder.empty()) return catalogue.folder;
  }
  return ResourceFolder() + "/translations";
}

bool UseLanguage(std::string_view language) {
  const std::string wanted = Normal(language);
  const bool english = wanted.empty() || wanted == "en" || wanted.rfind("en_", 0) == 0;
  std::unique_ptr<QTranslator> own = english ? nullptr : Load(TranslationFolder(), wanted);
  const std::string chosen = own ? wanted : "en";
  Catalogue& catalogue = Current();
  {
    std::unique_lock lock(catalogue.mutex);
    if (catalogue.language == chosen) return english || own != nullptr;
    catalogue.own = std::move(own);
    catalogue.language = chosen;
  }
  UseQtLanguage(chosen);
  return english || chosen != "en";
}

std::string CurrentLanguage() {
  Catalogue& catalogue = Current();
  std::shared_lock lock(catalogue.mutex);
  return catalogue.language;
}

std::string DesktopLanguage() {
  const std::string folder = TranslationFolder();
  for (const QString& language : QLocale::system().uiLanguages()) {
    const std::string wanted = Normal(language.toStdString());
    if (wanted == "C" || wanted.rfind("en", 0) == 0) return "en";
    if (Load(folder, wanted)) return wanted;
  }
  return "en";
}

}  // namespace korv
