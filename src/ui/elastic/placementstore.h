#pragma once

#include "engine/elastic/elasticplacement.h"

#include <QMargins>
#include <QPointF>
#include <QRect>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// A window's placement from one run to the next: where it was, how large,
// whether maximized and which controls were visible, in a section of its
// own in the store named by the component's ElFrmIniFile (off while that is
// empty). After loading, what the saved section asks of the window waits
// here until the window's events apply it, each part once.
class PlacementStore
{
public:
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &name) { m_fileName = name; }
    bool enabled() const { return !m_fileName.isEmpty(); }

    // The window's saved section; nothing when the store is off, or holds
    // no section of this window made for `controlCount` controls.
    std::optional<elastic::SavedPlacement> load(const QString &windowName, int controlCount);
    bool save(const QString &windowName, const elastic::SavedPlacement &placement, bool withFractions);

    // The saved normal window's left and top, and its size, as fractions of
    // the screen; each is given once.
    std::optional<QPointF> takeLeftTop();
    std::optional<QSizeF> takeSize();
    // A saved maximized window: it opens maximized, over its saved normal
    // rectangle, until it is first restored.
    bool restoreMaximized() const { return m_restoreMaximized; }
    bool maximizedPending() const { return m_restoreMaximized && m_loaded; }
    void dropRestoreMaximized() { m_restoreMaximized = false; }
    void maximizedRestored();

    // The window's placement record as last seen in the normal state.
    const elastic::WindowPlacement &record() const { return m_record; }
    void setRecord(const elastic::WindowPlacement &record) { m_record = record; }

    // The record of `window` now, its frame being `frame`; the maximized
    // position is given when the window has one of its own.
    static elastic::WindowPlacement recordOf(const QWidget *window, const QMargins &frame,
                                             std::optional<QPoint> maximizedPosition);
    // Gives `window` the record's normal rectangle (through `setBounds`,
    // outer bounds) and the state `showCmd` asks for.
    static void apply(QWidget *window, const elastic::WindowPlacement &record, int showCmd,
                      const std::function<void(const QRect &)> &setBounds);

private:
    QString m_fileName;
    bool m_restoreMaximized = false;
    bool m_applyLeftTop = false;
    bool m_applySize = false;
    QPointF m_savedLeftTop;
    QSizeF m_savedSize;
    elastic::WindowPlacement m_record;
    bool m_loaded = false;
};
