#pragma once

#include <QFont>
#include <QString>

// Fonts of the window designs. Sizes given as character heights in pixels
// are Qt pixel sizes; sizes in points stay points.
inline QFont pixelFont(const QString &family, int pixels, bool bold = false)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

inline QFont pointFont(const QString &family, int points, bool bold = false)
{
    QFont font(family);
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}
