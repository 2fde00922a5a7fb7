#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QString>

#include <utility>
#include <vector>

// Laid-out texts for grids that redraw after every keystroke. Shaping a
// text is the costly part of drawing it; the grids show the same captions,
// names and numbers again and again, so each is shaped once per font.
class StaticTextCache
{
public:
    const QStaticText &get(const QString &text, const QFont &font)
    {
        QHash<QString, QStaticText> &texts = forFont(font);
        auto it = texts.find(text);
        if (it == texts.end()) {
            if (texts.size() > 4000)
                texts.clear();
            QStaticText staticText(text);
            staticText.setTextFormat(Qt::PlainText);
            staticText.setPerformanceHint(QStaticText::AggressiveCaching);
            staticText.prepare(QTransform(), font);
            it = texts.insert(text, staticText);
        }
        return *it;
    }

    // Width of the text in `font`, from the same layout.
    int width(const QString &text, const QFont &font) { return qCeil(get(text, font).size().width()); }

private:
    // A grid draws in one or two fonts; a font no longer in use is dropped.
    QHash<QString, QStaticText> &forFont(const QFont &font)
    {
        for (auto &entry : m_fonts) {
            if (entry.first == font)
                return entry.second;
        }
        if (m_fonts.size() >= 4)
            m_fonts.erase(m_fonts.begin());
        m_fonts.push_back({font, {}});
        return m_fonts.back().second;
    }

    std::vector<std::pair<QFont, QHash<QString, QStaticText>>> m_fonts;
};
