#include "platform/runtime/registry.h"

#include "platform/runtime/regular_file.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <memory>
#include <mutex>

namespace korv {
namespace {

struct KeyPath {
  QString organisation;
  QString application;
  QStringList groups;
};

QString FromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Doubled or trailing backslashes are tolerated, as the Windows registry
// functions do; '/' is refused because QSettings would read it as a separator
// and silently store the value somewhere else.
std::optional<KeyPath> ParseKeyPath(std::string_view text) {
  const QStringList parts = FromUtf8(text).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
  if (parts.size() < 3 || parts.front().compare(QLatin1String("Software"), Qt::CaseInsensitive) != 0) {
    return std::nullopt;
  }
  for (const QString& component : parts) {
    if (component.contains(QLatin1Char('/'))) {
      return std::nullopt;
    }
  }
  return KeyPath{parts[1], parts[2], parts.mid(3)};
}

std::optional<QString> ParseValueName(std::string_view text) {
  const QString name = FromUtf8(text);
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
    return std::nullopt;
  }
  return name;
}

std::atomic<bool> g_redirected{false};
// The folder SetRootForTesting moved the store to; empty for the user's own.
std::mutex g_rootLock;
QString g_root;

// The launcher's threads (the frame and both toolbars) read and write the
// store at the same moments, at start-up and when they close. Qt keeps one
// cache of open settings files for the whole process. One operation at a time
// also makes looking up a key's stored spelling and writing the key one step.
std::mutex g_storeLock;

// On Windows the registry itself is used unless a test moved the store into a
// folder; everywhere else the store is always a settings file.
bool UsesFiles() {
#ifdef Q_OS_WIN
  return g_redirected.load();
#else
  return true;
#endif
}

// The entry of `folder` named `name`, matched exactly or else ignoring case;
// `name` itself when the folder has no such entry yet.
QString MatchEntry(const QDir& folder, const QString& name, QDir::Filters filter) {
  if (folder.exists(name)) {
    return name;
  }
  const QStringList entries = folder.entryList(filter | QDir::NoDotAndDotDot | QDir::Hidden);
  for (const QString& entry : entries) {
    if (entry.compare(name, Qt::CaseInsensitive) == 0) {
      return entry;
    }
  }
  return name;
}

// The settings file for a product: where QSettings would put it, except that
// an existing folder or file spelled with different case is used instead,
// as the same key path on Windows would reach the same registry key.
QString SettingsFile(const KeyPath& key) {
#ifdef Q_OS_WIN
  const QSettings::Format format = QSettings::IniFormat;
#else
  const QSettings::Format format = QSettings::NativeFormat;
#endif
#ifdef Q_OS_WIN
  const QFileInfo standard(
      QSettings(format, QSettings::UserScope, key.organisation, key.application).fileName());
#else
  // Where QSettings puts a user's settings file, worked out without making a
  // QSettings for it: that reads the file at once, and something other than
  // a regular file in its place (a named pipe) would hold this thread there.
  (void)format;
  QString configRoot;
  {
    const std::lock_guard<std::mutex> lock(g_rootLock);
    configRoot = g_root;
  }
  if (configRoot.isEmpty())
    configRoot = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  const QFileInfo standard(
      QDir(configRoot)
          .filePath(key.organisation + QLatin1Char('/') + key.application + QLatin1String(".conf")));
#endif
  if (standard.exists()) {
    return standard.filePath();
  }
  // The parent is taken from the path itself: the organisation's folder may
  // not exist yet (a new profile), and QDir::cdUp fails on a missing folder.
  const QString organisationFolder = standard.dir().dirName();
  const QDir root(QFileInfo(standard.path()).path());
  const QDir folder(root.filePath(MatchEntry(root, organisationFolder, QDir::Dirs)));
  return folder.filePath(MatchEntry(folder, standard.fileName(), QDir::Files));
}

std::unique_ptr<QSettings> Open(const KeyPath& key) {
  if (UsesFiles()) {
    // A settings file opened by name has no fallbacks: only the current
    // user's own values are seen, never the system-wide ones in /etc/xdg.
    return std::make_unique<QSettings>(SettingsFile(key), QSettings::IniFormat);
  }
  auto settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, key.organisation,
                                              key.application);
  // HKEY_LOCAL_MACHINE is not ours to read preferences from.
  settings->setFallbacksEnabled(false);
  return settings;
}

// Something other than a regular file in the settings file's place (a named
// pipe would hold the store's read at its open for ever): what it is, with
// its path; empty when the store may be used.
struct RefusedStore {
  std::string path;
  std::string problem;
};

std::optional<RefusedStore> Refused(const KeyPath& key) {
  if (!UsesFiles()) return std::nullopt;
  const std::string path = SettingsFile(key).toStdString();
  std::string problem = NotARegularFile(path);
  if (problem.empty()) return std::nullopt;
  return RefusedStore{path, std::move(problem)};
}

void Report(const RefusedStore& refused) { ReportRefusedFile(refused.path, refused.problem); }

// Waits a moment for the lock the store's writers share (the settings file's
// ".lock" beside it). Left to itself, QSettings waits for another machine's
// lock until it is half a minute old and then breaks it, and the launcher
// closing its toolbars does not wait that long: their places would be lost
// without a word. A lock of an ended process of this machine is stale and
// taken over at once. The lock is let go before QSettings takes it itself.
bool StoreLockFree(const KeyPath& key, std::string& problem) {
  if (!UsesFiles()) return true;
  const QString file = SettingsFile(key);
  QLockFile lock(file + QLatin1String(".lock"));
  if (lock.tryLock(Registry::kStoreLockWaitMs)) {
    lock.unlock();
    return true;
  }
  // A folder not made yet, or not writable: QSettings says so itself.
  if (lock.error() != QLockFile::LockFailedError) return true;
  qint64 pid = 0;
  QString host;
  QString application;
  if (lock.getLockInfo(&pid, &host, &application)) {
    problem = "the settings store " + file.toStdString() + " is locked by " +
              (application.isEmpty() ? QStringLiteral("a program") : application).toStdString() +
              " (process " + std::to_string(pid) + " on " + host.toStdString() + ")";
  } else {
    problem = "the settings store " + file.toStdString() + " is locked by another program";
  }
  return false;
}

QString MatchName(const QStringList& names, const QString& name) {
  if (names.contains(name)) {
    return name;
  }
  for (const QString& candidate : names) {
    if (candidate.compare(name, Qt::CaseInsensitive) == 0) {
      return candidate;
    }
  }
  return {};
}

// The QSettings key of a value: the stored spelling of each group and of the
// value name where one exists, the asked-for spelling from the first name
// that does not exist yet.
struct ResolvedValue {
  QString key;
  bool exists = false;
};

ResolvedValue Resolve(QSettings& settings, const QStringList& groups, const QString& valueName) {
  if (!UsesFiles()) {
    // The registry compares names without case by itself.
    QStringList parts = groups;
    parts << valueName;
    const QString key = parts.join(QLatin1Char('/'));
    return {key, settings.contains(key)};
  }
  QStringList parts;
  bool found = true;
  int opened = 0;
  for (const QString& group : groups) {
    if (found) {
      const QString match = MatchName(settings.childGroups(), group);
      if (!match.isEmpty()) {
        parts << match;
        settings.beginGroup(match);
        ++opened;
        continue;
      }
      found = false;
    }
    parts << group;
  }
  QString name = valueName;
  if (found) {
    const QString match = MatchName(settings.childKeys(), valueName);
    if (!match.isEmpty()) {
      name = match;
    } else {
      found = false;
    }
  }
  for (; opened > 0; --opened) {
    settings.endGroup();
  }
  parts << name;
  return {parts.join(QLatin1Char('/')), found};
}

}  // namespace

std::optional<std::string> Registry::Get(std::string_view keyPath, std::string_view valueName) {
  const std::optional<KeyPath> key = ParseKeyPath(keyPath);
  const std::optional<QString> name = ParseValueName(valueName);
  if (!key || !name) {
    return std::nullopt;
  }
  std::unique_lock<std::mutex> lock(g_storeLock);
  if (const std::optional<RefusedStore> refused = Refused(*key)) {
    lock.unlock();
    Report(*refused);
    return std::nullopt;
  }
  const std::unique_ptr<QSettings> settings = Open(*key);
  const ResolvedValue value = Resolve(*settings, key->groups, *name);
  if (!value.exists) {
    return std::nullopt;
  }
  const QVariant stored = settings->value(value.key);
  // A hand-edited file may hold an unquoted list such as "a, b", and a
  // Windows multi-string value arrives as a list too; both read as one text.
  if (stored.typeId() == QMetaType::QStringList) {
    return stored.toStringList().join(QLatin1Char(',')).toStdString();
  }
  return stored.toString().toStdString();
}

bool Registry::Put(std::string_view keyPath, std::string_view valueName, std::string_view value,
                   std::string* problem) {
  const std::optional<KeyPath> key = ParseKeyPath(keyPath);
  const std::optional<QString> name = ParseValueName(valueName);
  if (!key || !name) {
    return false;
  }
  std::unique_lock<std::mutex> lock(g_storeLock);
  if (const std::optional<RefusedStore> refused = Refused(*key)) {
    lock.unlock();
    Report(*refused);
    if (problem) *problem = refused->path + ": " + refused->problem;
    return false;
  }
  if (std::string held; !StoreLockFree(*key, held)) {
    if (problem) *problem = std::move(held);
    return false;
  }
  const std::unique_ptr<QSettings> settings = Open(*key);
  const ResolvedValue target = Resolve(*settings, key->groups, *name);
  settings->setValue(target.key, FromUtf8(value));
  settings->sync();
  if (settings->status() == QSettings::NoError) return true;
  if (problem)
    *problem = "the settings store " + settings->fileName().toStdString() + " could not be written";
  return false;
}

bool Registry::Remove(std::string_view keyPath, std::string_view valueName) {
  const std::optional<KeyPath> key = ParseKeyPath(keyPath);
  const std::optional<QString> name = ParseValueName(valueName);
  if (!key || !name) {
    return false;
  }
  std::unique_lock<std::mutex> lock(g_storeLock);
  if (const std::optional<RefusedStore> refused = Refused(*key)) {
    lock.unlock();
    Report(*refused);
    return false;
  }
  const std::unique_ptr<QSettings> settings = Open(*key);
  const ResolvedValue target = Resolve(*settings, key->groups, *name);
  if (!target.exists) {
    return settings->status() == QSettings::NoError;
  }
  if (std::string held; !StoreLockFree(*key, held)) return false;
  settings->remove(target.key);
  settings->sync();
  return settings->status() == QSettings::NoError;
}

std::optional<std::string> Registry::Location(std::string_view keyPath) {
  const std::optional<KeyPath> key = ParseKeyPath(keyPath);
  if (!key) {
    return std::nullopt;
  }
  const std::lock_guard<std::mutex> lock(g_storeLock);
  if (UsesFiles()) {
    return QDir::toNativeSeparators(SettingsFile(*key)).toStdString();
  }
  QStringList parts{QStringLiteral("HKEY_CURRENT_USER\\Software"), key->organisation, key->application};
  parts << key->groups;
  return parts.join(QLatin1Char('\\')).toStdString();
}

void Registry::SetRootForTesting(const std::string& folder) {
  const QString path = QString::fromStdString(folder);
  const std::lock_guard<std::mutex> lock(g_storeLock);
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path);
  {
    const std::lock_guard<std::mutex> rootLock(g_rootLock);
    g_root = path;
  }
  g_redirected.store(true);
}

}  // namespace korv
