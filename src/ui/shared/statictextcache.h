#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QStaticText>
#include <QString>

#include <utility>
#include <vector>

// Drawn texts for grids that redraw after every keystroke. Laying out and
// rasterising glyphs is the costly part of drawing a cell; the grids show
// the same captions, names and numbers again and again, so each text is
// drawn once per font and colour into an image and blitted after that.
class StaticTextCache
{
public:
    // The laid-out text (for its size).
    const QStaticText &get(const QString &text, const QFont &font)
    {
        Entry &entry = entryFor(text, font, QColor(Qt::black), 1.0, false);
        return entry.text;
    }

    int width(const QString &text, const QFont &font) { return qCeil(get(text, font).size().width()); }

    // Draws `text` with its top-left corner at `topLeft`.
    void draw(QPainter *painter, const QPointF &topLeft, const QString &text, const QFont &font, const QColor &color)
    {
        if (text.isEmpty())
            return;
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        Entry &entry = entryFor(text, font, color, ratio, false);
        // A text seen once is drawn directly; one that comes back (captions,
        // names, common values) is kept as an image from then on.
        if (entry.image.isNull() && entry.uses++ == 0) {
            const QPen pen = painter->pen();
            const QFont previous = painter->font();
            painter->setPen(color);
            painter->setFont(font);
            painter->drawStaticText(topLeft, entry.text);
            painter->setFont(previous);
            painter->setPen(pen);
            return;
        }
        if (entry.image.isNull())
            entry.image = render(entry.text, font, color, ratio);
        painter->drawImage(topLeft, entry.image);
    }

private:
    struct Entry
    {
        QStaticText text;
        QImage image;
        int uses = 0;
    };

    struct FontCache
    {
        QFont font;
        QColor color;
        qreal ratio;
        QHash<QString, Entry> entries;
    };

    Entry &entryFor(const QString &text, const QFont &font, const QColor &color, qreal ratio, bool withImage)
    {
        FontCache &cache = cacheFor(font, color, ratio);
        auto it = cache.entries.find(text);
        if (it == cache.entries.end()) {
            if (cache.entries.size() > 2000)
                cache.entries.clear();
            Entry entry;
            entry.text.setText(text);
            entry.text.setTextFormat(Qt::PlainText);
            entry.text.prepare(QTransform(), font);
            it = cache.entries.insert(text, entry);
        }
        if (withImage && it->image.isNull())
            it->image = render(it->text, font, color, ratio);
        return *it;
    }

    static QImage render(const QStaticText &text, const QFont &font, const QColor &color, qreal ratio)
    {
        const QSizeF size = text.size();
        QImage image(qMax(1, qCeil(size.width() * ratio) + 2), qMax(1, qCeil(size.height() * ratio) + 1),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(color);
        painter.drawStaticText(QPointF(0, 0), text);
        return image;
    }

    // A grid draws in a few fonts and colours; one no longer in use is
    // dropped.
    FontCache &cacheFor(const QFont &font, const QColor &color, qreal ratio)
    {
        // Cells pass the same font object again and again: a shared copy is
        // recognised without comparing every attribute.
        for (FontCache &cache : m_caches) {
            if (cache.ratio == ratio && cache.color == color && cache.font.isCopyOf(font))
                return cache;
        }
        for (FontCache &cache : m_caches) {
            if (cache.ratio == ratio && cache.color == color && cache.font == font) {
                cache.font = font;
                return cache;
            }
        }
        if (m_caches.size() >= 6)
            m_caches.erase(m_caches.begin());
        m_caches.push_back({font, color, ratio, {}});
        return m_caches.back();
    }

    std::vector<FontCache> m_caches;
};
