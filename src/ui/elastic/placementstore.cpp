#include "ui/elastic/placementstore.h"

#include <QWidget>

std::optional<elastic::SavedPlacement> PlacementStore::load(const QString &windowName, int controlCount)
{
    if (!enabled())
        return std::nullopt;
    std::optional<elastic::SavedPlacement> saved =
        elastic::readPlacement(elastic::placementStorePath(m_fileName), windowName, controlCount);
    if (!saved)
        return std::nullopt;
    if (saved->windowState != 0) {
        m_restoreMaximized = true;
    } else {
        m_savedLeftTop = QPointF(saved->left, saved->top);
        m_applyLeftTop = true;
        m_savedSize = QSizeF(saved->width, saved->height);
        m_applySize = true;
    }
    m_record = saved->record;
    m_loaded = true;
    return saved;
}

bool PlacementStore::save(const QString &windowName, const elastic::SavedPlacement &placement, bool withFractions)
{
    if (!enabled())
        return false;
    return elastic::writePlacement(elastic::placementStorePath(m_fileName), windowName, placement, withFractions);
}

std::optional<QPointF> PlacementStore::takeLeftTop()
{
    if (!m_applyLeftTop)
        return std::nullopt;
    m_applyLeftTop = false;
    return m_savedLeftTop;
}

std::optional<QSizeF> PlacementStore::takeSize()
{
    if (!m_applySize)
        return std::nullopt;
    m_applySize = false;
    return m_savedSize;
}

void PlacementStore::maximizedRestored()
{
    m_restoreMaximized = false;
    m_loaded = false;
}

elastic::WindowPlacement PlacementStore::recordOf(const QWidget *window, const QMargins &frame,
                                                  std::optional<QPoint> maximizedPosition)
{
    elastic::WindowPlacement record;
    record.length = elastic::WindowPlacement::RecordLength;
    const Qt::WindowStates state = window->windowState();
    record.showCmd = (state & Qt::WindowMinimized)   ? elastic::WindowPlacement::ShowMinimized
                     : (state & Qt::WindowMaximized) ? elastic::WindowPlacement::ShowMaximized
                                                     : elastic::WindowPlacement::ShowNormal;
    record.minPosX = record.minPosY = -1;
    record.maxPosX = record.maxPosY = -1;
    if (maximizedPosition) {
        record.maxPosX = maximizedPosition->x();
        record.maxPosY = maximizedPosition->y();
    }
    const QRect normal = (state & (Qt::WindowMinimized | Qt::WindowMaximized))
                             ? window->normalGeometry().marginsAdded(frame)
                             : window->geometry().marginsAdded(frame);
    record.normPosLeft = normal.x();
    record.normPosTop = normal.y();
    record.normPosRight = normal.x() + normal.width();
    record.normPosBottom = normal.y() + normal.height();
    return record;
}

void PlacementStore::apply(QWidget *window, const elastic::WindowPlacement &record, int showCmd,
                           const std::function<void(const QRect &)> &setBounds)
{
    const QRect normal(record.normPosLeft, record.normPosTop, record.normPosRight - record.normPosLeft,
                       record.normPosBottom - record.normPosTop);
    const Qt::WindowStates state = window->windowState();
    // Qt restores a maximized window to the rectangle it had when it was
    // maximized, so the rectangle can only be given in the normal state.
    if (normal.width() > 0 && normal.height() > 0 && !(state & (Qt::WindowMaximized | Qt::WindowMinimized)))
        setBounds(normal);
    switch (showCmd) {
    case elastic::WindowPlacement::ShowMaximized:
        if (!(state & Qt::WindowMaximized))
            window->setWindowState((state & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        break;
    case elastic::WindowPlacement::ShowMinimized:
        window->setWindowState(state | Qt::WindowMinimized);
        break;
    case elastic::WindowPlacement::ShowNormal:
        window->setWindowState(state & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        break;
    default:
        break;
    }
}
