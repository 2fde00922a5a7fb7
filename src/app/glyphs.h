#pragma once

#include <QIcon>
#include <QPixmap>

// The tool bar glyphs and the splash picture, drawn by the program itself.
namespace glyphs {

// Each drawn for a button of colour `button`: on a dark one the glyph gets
// a light rim, so that its dark outlines stay visible.
QIcon newFile(const QColor &button);
QIcon openFile(const QColor &button);
QIcon saveFile(const QColor &button);
QIcon printReport(const QColor &button);

// The 355 by 264 picture of the splash and About window.
QPixmap splashPicture();

} // namespace glyphs
