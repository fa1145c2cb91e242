#include "platform/view/qt/view_resources.h"

#include "platform/runtime/runtime.h"
#include "platform/view/qt/qt_convert.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QStyle>

namespace korv::qt {
namespace {

// Resource names in window definitions often leave out the extension.
const char* const kImageSuffixes[] = {"", ".svg", ".png", ".ico", ".bmp", ".jpg"};

// The name as given, with one of the usual extensions added, or with its own
// extension swapped for one: a definition naming "Korvalin.ico" finds the
// program's "Korvalin.svg".
QString FirstExisting(const QString& base) {
  for (const char* suffix : kImageSuffixes) {
    const QString candidate = base + QLatin1String(suffix);
    if (QFileInfo(candidate).isFile()) return candidate;
  }
  const QFileInfo info(base);
  if (!info.suffix().isEmpty()) {
    const QString stem = info.dir().filePath(info.completeBaseName());
    for (const char* suffix : kImageSuffixes) {
      if (!*suffix) continue;
      const QString candidate = stem + QLatin1String(suffix);
      if (QFileInfo(candidate).isFile()) return candidate;
    }
  }
  return {};
}

// The sizes Qt sends a scalable window icon to the X server in.
constexpr int kWindowIconSizes[] = {16, 32, 64, 128};

}  // namespace

QString FindResourceFile(const std::string& name, const QString& subfolder) {
  if (name.empty()) return {};
  if (name.front() == '~') {
    const QString folder = ToQString(ResourceFolder());
    if (folder.isEmpty()) return {};
    const QString file = ToQString(name.substr(1));
    const QDir root(folder);
    if (!subfolder.isEmpty()) {
      if (QString found = FirstExisting(root.filePath(subfolder + QLatin1Char('/') + file));
          !found.isEmpty()) {
        return found;
      }
    }
    return FirstExisting(root.filePath(file));
  }
  return FirstExisting(ToQString(name));
}

QIcon IconFor(const std::string& name) {
  if (name.empty()) return {};
  if (const QString file = FindResourceFile(name, QStringLiteral("icons")); !file.isEmpty()) {
    QIcon icon(file);
    if (!icon.availableSizes().isEmpty() || !icon.pixmap(16).isNull()) return icon;
  }
  if (name.front() != '~') {
    if (QIcon themed = QIcon::fromTheme(ToQString(name)); !themed.isNull()) return themed;
  }
  return QApplication::style()->standardIcon(QStyle::SP_FileIcon);
}

QList<QImage> DrawIconImages(const std::string& name) {
  QList<QImage> images;
  const QString file = FindResourceFile(name, QStringLiteral("icons"));
  if (file.isEmpty()) return images;
  for (const int size : kWindowIconSizes) {
    QImageReader reader(file);
    // A bitmap has its own size: read once, the icon scales it.
    const QByteArray format = reader.format();
    const bool scalable = format == "svg" || format == "svgz";
    if (scalable) reader.setScaledSize(QSize(size, size));
    if (QImage image = reader.read(); !image.isNull()) images.append(std::move(image));
    if (!scalable) break;
  }
  return images;
}

QIcon IconFromImages(const QList<QImage>& images) {
  QIcon icon;
  for (const QImage& image : images) icon.addPixmap(QPixmap::fromImage(image));
  if (icon.isNull()) return QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  return icon;
}

QPixmap BitmapFor(const std::string& name) {
  const QString file = FindResourceFile(name, QString());
  return file.isEmpty() ? QPixmap() : QPixmap(file);
}

}  // namespace korv::qt
