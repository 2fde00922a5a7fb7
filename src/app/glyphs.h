#pragma once

#include <QIcon>
#include <QPixmap>

// The tool bar glyphs and the splash picture, drawn by the program itself.
namespace glyphs {

QIcon newFile();
QIcon openFile();
QIcon saveFile();
QIcon printReport();

// The 355 by 264 picture of the splash and About window.
QPixmap splashPicture();

} // namespace glyphs
