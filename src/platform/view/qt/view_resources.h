// The icons and bitmaps that windows name: the frame's icon and wallpaper, the
// buttons' icons. A name "~name" is one of the program's own resources, found
// in korv::ResourceFolder() (icons in its "icons" folder); any other name is a
// file, and an icon may also be a name of the desktop's icon theme. GUI thread only.
#pragma once

#include <QIcon>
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

// The bitmap for `name` ("~name" or a file); a null pixmap when there is none.
QPixmap BitmapFor(const std::string& name);

}  // namespace korv::qt
