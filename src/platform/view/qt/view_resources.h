// The icons and bitmaps that windows name: the frame's icon and wallpaper, the
// buttons' icons. A name "~name" is one of the program's own resources, found
// in korv::ResourceFolder() (icons in its "icons" folder); any other name is a
// file, and an icon may also be a name of the desktop's icon theme. GUI thread
// only, but for FindResourceFile and DrawIconImages.
#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>

#include <string>

namespace korv::qt {

// The file a resource name stands for; empty when there is none.
QString FindResourceFile(const std::string& name, const QString& subfolder);

// The icon for `name`: the program's resource, else a file, else the icon
// theme's, else a generic icon, so that a button whose icon went missing is
// still seen. An empty name is no icon.
QIcon IconFor(const std::string& name);

// The program's resource or file `name` drawn as images at the sizes a window
// sends its icon to the desktop in, for IconFromImages. Any thread: the
// program's icon is drawn beside the start-up. Empty when it cannot be read.
QList<QImage> DrawIconImages(const std::string& name);

// GUI thread. The icon of those images; a generic icon when there are none.
QIcon IconFromImages(const QList<QImage>& images);

// The bitmap for `name` ("~name" or a file); a null pixmap when there is none.
QPixmap BitmapFor(const std::string& name);

}  // namespace korv::qt
