/*
 * Makes a window's contents grow and shrink with the window: the component filters the window's
 * events, works out the design and screen ratios once, and has a ControlScaler set every managed
 * control's bounds and fonts from its bases after size, state and screen changes. A
 * WindowStateTracker tells the user at the frame apart from changes the code or a state change
 * makes, and its dragSettled and stateSettled signals bring the rescaling that was held back
 * meanwhile. Bounds are handled as outer rectangles, with the frame margins added or taken off,
 * and a PlacementStore keeps the window's share of the screen, its track limits and the controls'
 * visibility between runs. startUp runs once, on the first filtered event while the window is
 * visible, and InitializeGeometry runs before the first rescaling.
 */
#include "ui/elastic/elastfrm.h"

#include "engine/shared/rounding.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <cstdlib>

using rounding::nearest;

// Only a top-level widget may own the component, and only one component per window; either failure
// throws before anything is connected. The parent is set only after the scan of the window's
// children, so the scan cannot find this component itself. The focused control's name is kept for
// focusActiveControl, which gives focus back by name once controls are shown.
TElasticForm::TElasticForm(QObject *owner) : QObject(nullptr)
{
    auto *window = qobject_cast<QWidget *>(owner);
    if (!window || !window->isWindow())
        throw ElasticFormError("Owner of TElasticForm component must be a form");
    for (QObject *child : window->children()) {
        if (qobject_cast<TElasticForm *>(child))
            throw ElasticFormError(("A TElasticForm component already exists in " + window->objectName()).toStdString());
    }
    setParent(window);
    m_window = window;
    m_font = window->font();
    if (QWidget *focus = window->focusWidget())
        m_efActiveControl = focus->objectName();

    // The menu bar keeps its own font: the window's font grows and shrinks
    // with the window, the menus do not.
    if (auto *mainWindow = qobject_cast<QMainWindow *>(window)) {
        QWidget *bar = mainWindow->menuWidget();
        // Marking every property as resolved makes the bar's font its own, so later changes to the
        // window's font no longer reach it; a bar that already has a font of its own is left as it
        // is.
        if (bar && !bar->testAttribute(Qt::WA_SetFont)) {
            QFont font = bar->font();
            font.setResolveMask(QFont::AllPropertiesResolved);
            bar->setFont(font);
        }
    }

    // The tracker reports when a drag or a state change has come to rest, and the rescaling for it
    // is done then rather than on each event in between.
    connect(&m_tracker, &WindowStateTracker::dragSettled, this, &TElasticForm::dragSettled);
    connect(&m_tracker, &WindowStateTracker::stateSettled, this, &TElasticForm::stateSettled);

    // All window events pass through eventFilter from here on; the client widget is watched
    // separately once it differs from the window.
    window->installEventFilter(this);
}

// Filters are removed only from whichever of the window and the watched client is still set.
TElasticForm::~TElasticForm()
{
    if (m_window)
        m_window->removeEventFilter(this);
    if (m_watchedClient)
        m_watchedClient->removeEventFilter(this);
}

// Properties ---------------------------------------------------------------

void TElasticForm::setMaximizedPosX(int value)
{
    // Each track setter takes effect at once through applySizeLimits, which does nothing until
    // startUp has run, so values set earlier are applied then.
    m_track.maximizedPosX = value;
    applySizeLimits();
}

void TElasticForm::setMaximizedPosY(int value)
{
    m_track.maximizedPosY = value;
    applySizeLimits();
}

void TElasticForm::setMinimumTrackWidth(int value)
{
    m_track.minimumTrackWidth = value;
    applySizeLimits();
}

void TElasticForm::setMinimumTrackHeight(int value)
{
    m_track.minimumTrackHeight = value;
    applySizeLimits();
}

void TElasticForm::setMaximumTrackWidth(int value)
{
    m_track.maximumTrackWidth = value;
    applySizeLimits();
}

void TElasticForm::setMaximumTrackHeight(int value)
{
    m_track.maximumTrackHeight = value;
    applySizeLimits();
}

void TElasticForm::setFont(const QFont &font)
{
    // The font kept here is the one every later font size is derived from; the window gets it only
    // when its own font differs.
    m_font = font;
    assignFontToWindow();
}

void TElasticForm::setBkGrndImage(QLabel *image)
{
    // The label's pixmap is painted behind the client area by paintBackground; the label itself is
    // never shown.
    m_bkGrndImage = image;
    if (image)
        image->setVisible(false); // only a source of pixels
    if (m_window) {
        QWidget *client = clientWidget();
        // Paint events of a central widget do not pass through the window's filter, so the client
        // is watched itself; a client watched before stops being watched, so at most one is.
        if (client != m_window && client != m_watchedClient) {
            if (m_watchedClient)
                m_watchedClient->removeEventFilter(this);
            m_watchedClient = client;
            client->installEventFilter(this);
        }
        // Repaints at once, so a new or removed image shows without waiting for another paint.
        clientWidget()->update();
    }
}

// The window ----------------------------------------------------------------

QWidget *TElasticForm::clientWidget() const
{
    // A main window's central widget is the area the controls live in; any other window is its own
    // client area.
    if (auto *mainWindow = qobject_cast<QMainWindow *>(m_window.data())) {
        if (QWidget *central = mainWindow->centralWidget())
            return central;
    }
    return m_window;
}

QSize TElasticForm::clientSize() const
{
    return clientWidget()->size();
}

QSize TElasticForm::outerSize() const
{
    // Outer sizes include the frame, which is what the track limits, saved fractions and the
    // tracker's sizes are measured in.
    return m_window->size().grownBy(frameMargins());
}

QRect TElasticForm::outerRect() const
{
    return m_window->geometry().marginsAdded(frameMargins());
}

QMargins TElasticForm::measuredFrameMargins() const
{
    // Each margin is the gap on that side between the frame rectangle and the inner geometry.
    const QRect frame = m_window->frameGeometry();
    const QRect inner = m_window->geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom());
}

QMargins TElasticForm::frameMargins() const
{
    const QMargins measured = measuredFrameMargins();
    // The margins last seen as plausible are remembered in m_knownFrame, even from this const
    // method, so the fallback below has something to return.
    if (elastic::plausibleFrameMargins(measured, m_window->size())) {
        m_knownFrame = measured;
        return measured;
    }
    // The window manager is still fitting its frame: the last frame that
    // was seen stands in until the real one is known.
    return m_knownFrame;
}

bool TElasticForm::frameKnown() const
{
    const QMargins measured = measuredFrameMargins();
    if (!elastic::plausibleFrameMargins(measured, m_window->size()))
        return false;
    // Before the window is mapped the platform may not know its frame yet.
    return !measured.isNull() || m_window->testAttribute(Qt::WA_Mapped)
           || (m_window->windowFlags() & Qt::FramelessWindowHint);
}

void TElasticForm::setBounds(const QRect &outer)
{
    if (!m_window)
        return;
    // The inner size is the outer one less the margins, never below 1: an outer 800 by 600 with
    // margins 8, 31, 8, 8 gives an inner 784 by 561.
    const bool known = frameKnown();
    const QMargins margins = frameMargins();
    const QSize inner(std::max(1, outer.width() - margins.left() - margins.right()),
                      std::max(1, outer.height() - margins.top() - margins.bottom()));
    // Bounds given before the frame is known are given again once it is.
    if (known)
        m_pendingBounds.reset();
    else
        m_pendingBounds = outer;
    // eventFilter passes this counter to the tracker, so the Resize and Move events set off here
    // are not taken as the user at the frame; as a counter it stays nonzero until the outermost
    // call returns.
    ++m_settingBounds;
    if (outerRect().topLeft() != outer.topLeft())
        m_window->move(outer.topLeft());
    // Moving or resizing only when something differs avoids sending events that would start
    // another round of handling.
    if (m_window->size() != inner)
        m_window->resize(inner);
    --m_settingBounds;
}

void TElasticForm::applyPendingBounds()
{
    // Pending bounds wait while the frame is unknown or the window is maximized, minimized or full
    // screen, since a normal rectangle cannot be set then.
    if (!m_pendingBounds || !frameKnown()
        || (m_window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
        return;
    const QRect bounds = *m_pendingBounds;
    // Cleared before setBounds, so the events that setBounds sends cannot apply the same bounds
    // again through this method.
    m_pendingBounds.reset();
    if (outerRect() != bounds)
        setBounds(bounds);
}

QPoint TElasticForm::screenOrigin() const
{
    // Available geometry leaves out task bars and docks; saved fractions and start bounds are
    // measured from its corner, and (0, 0) stands in without a screen.
    QScreen *screen = m_window ? m_window->screen() : nullptr;
    return screen ? screen->availableGeometry().topLeft() : QPoint();
}

QSize TElasticForm::screenSize() const
{
    QScreen *screen = m_window ? m_window->screen() : nullptr;
    // A window not yet placed on a screen is measured against the primary screen; with no screen
    // at all the size is empty.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize();
}

// Geometry -----------------------------------------------------------------

void TElasticForm::InitializeGeometry()
{
    if (!m_window)
        return;
    // Without resolution independence the design screen is made the current one, so the design
    // sizes are taken as meant for this screen.
    m_screen = screenSize();
    if (!m_resolutionIndependence) {
        m_design.screenWidth = m_screen.width();
        m_design.screenHeight = m_screen.height();
    }
    // A design value that was never given is taken from the window as it is.
    if (m_design.screenWidth <= 0)
        m_design.screenWidth = m_screen.width();
    if (m_design.screenHeight <= 0)
        m_design.screenHeight = m_screen.height();
    const QRect frame = outerRect();
    if (m_design.formWidth <= 0)
        m_design.formWidth = frame.width();
    if (m_design.formHeight <= 0)
        m_design.formHeight = frame.height();
    if (m_design.clientWidth <= 0)
        m_design.clientWidth = clientSize().width();
    if (m_design.clientHeight <= 0)
        m_design.clientHeight = clientSize().height();

    // Controls are collected once; LoadPlacement follows because it passes their count to the
    // store and gives saved visibility to them.
    if (!m_scaler.collected()) {
        m_scaler.collect(clientWidget());
        LoadPlacement();
    }

    // The window as designed, for a window that opens maximized: where it
    // goes when it is first restored.
    const elastic::DesignForm normalDesign = m_design;
    // A window restored maximized from a saved placement already gets its normal rectangle from
    // the store, so only a window that opens maximized on its own needs one.
    m_needsNormalBounds = m_window->isMaximized() && !m_placementStore.maximizedPending();
    if (m_window->isMaximized()) {
        // The maximized position is taken from the track values against the design screen, so the
        // ratios below bring it onto this screen like every other design value.
        m_design.formLeft = elastic::percentOrPixels(m_track.maximizedPosX, m_design.screenWidth);
        m_design.formTop = elastic::percentOrPixels(m_track.maximizedPosY, m_design.screenHeight);
        const QSize designScreen(m_design.screenWidth, m_design.screenHeight);
        // In design units, so that the screen ratios below bring it to this
        // screen.
        const QSize size = m_maintainProportions
                               ? elastic::proportionalMaximum(QSize(m_design.formWidth, m_design.formHeight), designScreen)
                               : designScreen;
        m_design.formWidth = size.width();
        m_design.formHeight = size.height();
    }

    // The ratios compare this screen with the design screen; the start font size is the window's
    // current font size brought to this screen.
    m_ratios = elastic::screenRatios(m_screen, m_design.screenWidth, m_design.screenHeight);
    m_startFontSize = elastic::startFontSize(fontSize(m_window->font()), m_ratios.font);

    elastic::StartPosition position = elastic::StartPosition::Designed;
    // Matched without case or surrounding spaces; any other or missing value keeps the designed
    // position, and mainformcenter on a window without a parent widget falls back to the screen's
    // center.
    const QString positionName = m_window->property(PositionProperty).toString().trimmed().toLower();
    QRect mainWindow;
    if (positionName == QLatin1String("screencenter"))
        position = elastic::StartPosition::ScreenCenter;
    else if (positionName == QLatin1String("desktopcenter"))
        position = elastic::StartPosition::DesktopCenter;
    else if (positionName == QLatin1String("mainformcenter")) {
        QWidget *parent = m_window->parentWidget();
        if (parent) {
            position = elastic::StartPosition::MainFormCenter;
            mainWindow = parent->window()->frameGeometry();
        } else {
            position = elastic::StartPosition::ScreenCenter;
        }
    }
    const bool hasBorder = !(m_window->windowFlags() & Qt::FramelessWindowHint);
    // The start bounds place the window now; the normal bounds are where a window that opened
    // maximized goes when it is first restored.
    m_startBounds = elastic::startBounds(m_design, m_screen, m_ratios, hasBorder, position, mainWindow);
    m_normalBounds = elastic::startBounds(normalDesign, m_screen, m_ratios, hasBorder, position, mainWindow);
    m_geometryInitialized = true;
}

void TElasticForm::assignFontToWindow()
{
    if (!m_window)
        return;
    // Setting the font only when it differs avoids font-change events and a repaint on every call.
    if (m_window->font() != m_font) {
        m_window->setFont(m_font);
        m_window->update();
    }
}

void TElasticForm::ResizeControls()
{
    if (!m_window)
        return;
    if (!m_geometryInitialized)
        InitializeGeometry();
    // Nothing is rescaled during a drag; dragSettled ends the drag first and then calls this
    // again.
    if (m_tracker.dragging())
        return;
    focusActiveControl();

    // The first call takes every control's bases as laid out now, before any font changes, and
    // fixes the base font and the base client size that all later factors are worked out against.
    const bool first = !m_rescaledOnce;
    if (first) {
        m_scaler.takeBases(m_ratios, m_lookForExtraFonts);
        if (m_startFontSize > 0)
            m_font = withFontSize(m_font, m_startFontSize);
        m_baseClient = elastic::baseClientSize(m_design.clientWidth, m_design.clientHeight, m_ratios);
        m_baseFontSize = fontSize(m_font);
    }

    const QSize outer = outerSize();
    // The font value and factor follow the outer size against the base client size, so a window
    // twice the base size gets a factor from that ratio rather than from the last size.
    const elastic::FontScale scale = elastic::fontValue(m_baseFontSize, outer, m_baseClient);
    if (m_elasticFont) {
        m_font = withFontSize(m_font, nearest(scale.value));
        assignFontToWindow();
    }
    m_fontFactor = scale.factor;
    // Guarded so that an empty base client leaves the last horizontal factor in place instead of
    // dividing by zero.
    if (m_baseClient.width() > 0)
        m_factorX = double(clientSize().width()) / m_baseClient.width();

    // The scaler starts from each control's bases every time, with the current client size, the
    // base client, the font factor and the screen's horizontal ratio.
    m_scaler.rescale(scalingOptions(), {clientSize(), m_baseClient, m_fontFactor, m_ratios.x});

    m_rescaledOnce = true;
    ++m_rescaleCount;
    m_tracker.setLastSize(outer);
    // The first rescaling shows the controls itself, whatever called it.
    if (first)
        ShowControls();
    // Limits are applied after m_rescaledOnce is set, since sizeLimits takes it into account.
    applySizeLimits();
    emit OnAfterResize(this);
}

ScalingOptions TElasticForm::scalingOptions() const
{
    ScalingOptions options;
    options.horizontal = m_elasticHorizontal;
    options.vertical = m_elasticVertical;
    options.fonts = m_elasticFont;
    options.gridColumnWidths = m_gridColumnWidthResize;
    options.gridRowHeights = m_gridRowHeightResize;
    options.gridFonts = m_gridFontResize;
    return options;
}

void TElasticForm::HideControls()
{
    // The scaler keeps each control's own visibility while hidden, so ShowControls gives back
    // exactly what was there.
    if (m_window)
        m_scaler.hide(clientWidget());
}

void TElasticForm::ShowControls()
{
    if (!m_window)
        return;
    // Showing may leave nothing focused; focusActiveControl then gives focus to the remembered
    // control.
    m_scaler.show(clientWidget());
    focusActiveControl();
}

QList<QWidget *> TElasticForm::managedControls() const
{
    return m_scaler.controls();
}

// Focus --------------------------------------------------------------------

QWidget *TElasticForm::rememberFocus() const
{
    return m_window ? m_window->focusWidget() : nullptr;
}

void TElasticForm::restoreFocus(QWidget *control)
{
    // Skipped for no control, the window itself, an invisible control, or one that already has
    // focus, so no needless focus events are sent.
    if (!control || control == m_window || !control->isVisible() || m_window->focusWidget() == control)
        return;
    control->setFocus(Qt::OtherFocusReason);
}

void TElasticForm::focusActiveControl()
{
    // Only when the window has no focus widget, and only to a control that can take focus, is
    // enabled and is visible now.
    if (!m_window || m_window->focusWidget())
        return;
    QWidget *control = m_scaler.controlNamed(m_efActiveControl);
    if (control && control->focusPolicy() != Qt::NoFocus && control->isEnabled() && control->isVisible())
        control->setFocus(Qt::OtherFocusReason);
}

void TElasticForm::storeActiveControlName()
{
    // Walks up from the focus widget to the nearest managed control, so focus inside a part of one
    // is remembered by the managed control's name; with no managed ancestor the previous name
    // stays.
    for (QWidget *widget = m_window->focusWidget(); widget && widget != m_window; widget = widget->parentWidget()) {
        if (m_scaler.manages(widget)) {
            m_efActiveControl = widget->objectName();
            return;
        }
    }
}

// Size limits --------------------------------------------------------------

void TElasticForm::applySizeLimits()
{
    // Nothing is limited before startUp, so limits set earlier wait for it.
    if (!m_window || !m_started)
        return;
    const elastic::SizeLimits limits = elastic::sizeLimits(m_track, screenSize(), m_rescaledOnce);
    // When the track values set no limit and none was set before, the window's own limits are left
    // untouched.
    if (!limits.changed && !m_limitsSet)
        return;
    if (!m_limitsSet) {
        // The window's limits before any override are kept, so they can be given back when the
        // track values stop setting one.
        m_platformMinimum = m_window->minimumSize();
        m_platformMaximum = m_window->maximumSize();
    }
    // Qt limits the inner size; the track sizes are outer sizes.
    const QMargins margins = frameMargins();
    // Qt limits the inner size, so the frame is taken off: a minimum track width of 400 with side
    // margins of 8 and 8 gives a minimum width of 384.
    const int frameWidth = margins.left() + margins.right();
    const int frameHeight = margins.top() + margins.bottom();
    QSize minimum = m_platformMinimum;
    QSize maximum = m_platformMaximum;
    if (limits.changed) {
        if (limits.minTrackWidth > 0)
            minimum.setWidth(std::max(0, limits.minTrackWidth - frameWidth));
        if (limits.minTrackHeight > 0)
            minimum.setHeight(std::max(0, limits.minTrackHeight - frameHeight));
        // Qt has one maximum for dragging and maximizing.
        const int maxWidth = limits.maxTrackWidth > 0 ? limits.maxTrackWidth : limits.maxSizeWidth;
        const int maxHeight = limits.maxTrackHeight > 0 ? limits.maxTrackHeight : limits.maxSizeHeight;
        if (maxWidth > 0)
            maximum.setWidth(std::max(minimum.width(), maxWidth - frameWidth));
        if (maxHeight > 0)
            maximum.setHeight(std::max(minimum.height(), maxHeight - frameHeight));
    }
    // Once the track values no longer set a limit, this pass puts the platform limits back and the
    // next pass returns early.
    m_limitsSet = limits.changed;
    if (m_window->minimumSize() != minimum)
        m_window->setMinimumSize(minimum);
    if (m_window->maximumSize() != maximum)
        m_window->setMaximumSize(maximum);
}

// Placement ----------------------------------------------------------------

void TElasticForm::LoadPlacement()
{
    if (!m_window)
        return;
    // The store is given the window's name and the count of managed controls; nothing changes when
    // no placement comes back.
    const std::optional<elastic::SavedPlacement> saved =
        m_placementStore.load(m_window->objectName(), m_scaler.count());
    if (!saved)
        return;
    m_track.maximumTrackWidth = saved->maxTrackWidth;
    m_track.maximumTrackHeight = saved->maxTrackHeight;
    m_scaler.setVisibility(saved->visible);
}

void TElasticForm::SavePlacement()
{
    // Nothing is saved before controls are collected, since the visibility list and the count
    // would be empty.
    if (!m_placementStore.enabled() || !m_window || !m_scaler.collected())
        return;
    const QSize screen = screenSize();
    elastic::SavedPlacement placement;
    placement.totalControls = m_scaler.count();
    // The tracker's maximized flag is saved, not the window's state, since it stays set while a
    // maximized window is minimized.
    placement.windowState = m_tracker.maximized() ? elastic::SavedPlacement::Maximized : 0;
    const bool maximized = m_window->isMaximized();
    // Fractions of the screen are saved only for a window in the normal state that will not be
    // restored maximized.
    const bool withFractions = !maximized && !m_placementStore.restoreMaximized();
    if (withFractions) {
        // A minimized window's current rectangle is not where it returns, so its normal geometry
        // plus the frame is used; either way it is made relative to the available area's corner.
        const QRect outer = ((m_window->windowState() & Qt::WindowMinimized)
                                 ? m_window->normalGeometry().marginsAdded(frameMargins())
                                 : outerRect())
                                .translated(-screenOrigin());
        placement.left = elastic::placementFraction(outer.x(), screen.width());
        placement.top = elastic::placementFraction(outer.y(), screen.height());
        placement.width = elastic::placementFraction(outer.width(), screen.width());
        placement.height = elastic::placementFraction(outer.height(), screen.height());
        std::optional<QPoint> maximizedPosition;
        // A maximized position is passed along only when at least one of its values is set.
        if (m_track.maximizedPosX != 0 || m_track.maximizedPosY != 0)
            maximizedPosition = QPoint(elastic::percentOrPixels(m_track.maximizedPosX, screen.width()),
                                       elastic::percentOrPixels(m_track.maximizedPosY, screen.height()));
        m_placementStore.setRecord(PlacementStore::recordOf(m_window, frameMargins(), maximizedPosition));
    }
    // A maximized window's outer size becomes its track maximum, so it is saved with the placement
    // below.
    if (maximized) {
        m_track.maximumTrackWidth = elastic::maximizedTrackLimit(outerSize().width(), screen.width());
        m_track.maximumTrackHeight = elastic::maximizedTrackLimit(outerSize().height(), screen.height());
    }
    placement.maxTrackWidth = m_track.maximumTrackWidth;
    placement.maxTrackHeight = m_track.maximumTrackHeight;
    // While the component hides the controls, their own visibility is the
    // one it will give back.
    placement.visible = m_scaler.visibility();
    placement.record = m_placementStore.record();
    m_placementStore.save(m_window->objectName(), placement, withFractions);
}

// Window events ------------------------------------------------------------

bool TElasticForm::gateOpen() const
{
    // Events reach the handlers only while the window is visible and the application object
    // exists.
    return m_window && m_window->isVisible() && QCoreApplication::instance();
}

bool TElasticForm::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_window)
        return false;
    const QEvent::Type type = event->type();
    // Of the client's events only its paint is handled here, for the background image.
    if (watched != m_window) {
        if (watched == m_watchedClient && type == QEvent::Paint && gateOpen()) {
            bool handled = false;
            paintBackground(event, &handled);
            return handled;
        }
        return false;
    }

    switch (type) {
    // Only these window events take part; every other one passes on untouched.
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::WindowStateChange:
    case QEvent::Show:
    case QEvent::WindowActivate:
    case QEvent::Enter:
    case QEvent::Close:
        break;
    case QEvent::Paint:
        // The window's own paint is handled only when it is its own client; otherwise the client's
        // paint draws the image.
        if (clientWidget() != m_window)
            return false;
        break;
    default:
        return false;
    }
    if (!gateOpen())
        return false;

    // Focus is taken before commonSteps, which may start up and move focus, so the handlers can
    // give it back.
    const QPointer<QWidget> focus = rememberFocus();
    commonSteps();

    const Qt::WindowStates state = m_window->windowState();
    const bool normalState = !(state & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    // A spontaneous size or position change of a window in the normal state
    // that follows no state change of its own is the user at the frame.
    const bool byUser = m_tracker.isUserChange(event->spontaneous(), normalState, m_settingBounds != 0, m_rescaledOnce);

    // Bounds set before the frame was known are given again on the first event where it may have
    // become known.
    if (type == QEvent::Resize || type == QEvent::Move || type == QEvent::WindowActivate)
        applyPendingBounds();

    switch (type) {
    case QEvent::Resize:
        m_tracker.positionChanging();
        // A drag starts at the size before the first user resize: the old inner size plus the
        // frame, or the current outer size when Qt gives no valid old size.
        if (byUser) {
            if (!m_tracker.dragging()) {
                const auto *resize = static_cast<QResizeEvent *>(event);
                const QSize frame = outerSize() - m_window->size();
                m_tracker.beginDrag(resize->oldSize().isValid() ? resize->oldSize() + frame : outerSize());
            }
            m_tracker.userResized();
            break;
        }
        // A resize not by the user is handled at once through sizeChanged, with focus given back
        // afterwards.
        m_tracker.stateSizeCame();
        sizeChanged();
        restoreFocus(focus);
        break;
    case QEvent::Move:
        m_tracker.positionChanging();
        if (byUser) {
            // A drag by moving starts at the current size, since a move does not change it.
            if (!m_tracker.dragging())
                m_tracker.beginDrag(outerSize());
            m_tracker.userMoved();
        }
        break;
    case QEvent::WindowStateChange:
        windowStateChanged(static_cast<QWindowStateChangeEvent *>(event)->oldState());
        break;
    case QEvent::Show:
        shown();
        // Focus that sat on the window itself is not given back, so focusActiveControl can choose
        // a control instead.
        if (focus != m_window)
            restoreFocus(focus);
        break;
    case QEvent::WindowActivate:
        activated();
        restoreFocus(focus);
        break;
    case QEvent::Enter:
        // The tracker is told whether the window stays on top.
        m_tracker.pointerEntered(m_window->windowFlags() & Qt::WindowStaysOnTopHint);
        break;
    case QEvent::Close:
        // The placement is saved before the tracker marks the window closed.
        SavePlacement();
        m_tracker.closed();
        break;
    case QEvent::Paint: {
        bool handled = false;
        // Returning true from a filter keeps the widget's own paint handling from running after
        // the image is drawn.
        paintBackground(event, &handled);
        return handled;
    }
    default:
        break;
    }
    return false;
}

void TElasticForm::commonSteps()
{
    // The window's font is set again whenever its size differs from the kept one, whoever changed
    // it.
    const QFont windowFont = m_window->font();
    if (windowFont.pixelSize() != m_font.pixelSize() || windowFont.pointSizeF() != m_font.pointSizeF())
        assignFontToWindow();

    // startUp runs on the first event that passes the gate, when the window is already visible.
    if (!m_started) {
        m_started = true;
        startUp();
    }

    // A saved left and top are taken from the store once and moved to; a maximized or minimized
    // window keeps them in m_startBounds for later.
    if (const std::optional<QPointF> leftTop = m_placementStore.takeLeftTop()) {
        m_startBounds.moveTo(elastic::fromFraction(leftTop->x(), m_screen.width()),
                             elastic::fromFraction(leftTop->y(), m_screen.height()));
        if (!(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
            setBounds(m_startBounds.translated(screenOrigin()));
    }
}

void TElasticForm::startUp()
{
    // The maximized flag is set first, since the geometry and the later size checks compare
    // against it.
    m_tracker.setMaximized(m_window->isMaximized());
    InitializeGeometry();
    HideControls();
    // The saved normal rectangle is set before maximizing, because Qt restores to the rectangle
    // the window had when it was maximized.
    if (m_placementStore.maximizedPending()) {
        // The saved normal rectangle first: Qt restores to the rectangle the
        // window had when it was maximized.
        PlacementStore::apply(m_window, m_placementStore.record(), elastic::WindowPlacement::Hide,
                              [this](const QRect &bounds) { setBounds(bounds); });
        m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    }
    // The start size is where a drag with proportions kept is measured from until a real drag
    // starts.
    m_tracker.setDragStart(m_startBounds.size());
    // With proportions kept, the largest outer size with the design's proportions that fits the
    // screen becomes both track maximum and maximized size.
    if (m_maintainProportions) {
        const QSize maximum =
            elastic::proportionalMaximum(QSize(m_design.formWidth, m_design.formHeight), m_screen);
        m_track.maxSizeWidth = m_track.maximumTrackWidth = maximum.width();
        m_track.maxSizeHeight = m_track.maximumTrackHeight = maximum.height();
    }
    // Hidden again, because applying the saved placement may have shown them.
    HideControls();
    if (!(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
        setBounds(m_startBounds.translated(screenOrigin()));
    ShowControls();

    // The client is watched from here on, for paint events of the background image.
    QWidget *client = clientWidget();
    if (client != m_window && client != m_watchedClient) {
        m_watchedClient = client;
        client->installEventFilter(this);
    }
    // Screen changes and changes of the available area from here on bring DisplayChanged.
    watchScreen();
    applySizeLimits();
}

void TElasticForm::sizeChanged()
{
    // Nothing is done during a drag, which dragSettled finishes, or while minimized, whose size
    // means nothing to the controls.
    if (m_tracker.dragging() || !m_window || (m_window->windowState() & Qt::WindowMinimized))
        return;
    const QPointer<QWidget> focus = rememberFocus();
    const bool maximized = m_window->isMaximized();
    const QSize outer = outerSize();
    const QSize last = m_tracker.lastSize();
    const int changeX = std::abs(outer.width() - last.width());
    const int changeY = std::abs(outer.height() - last.height());

    // On becoming maximized controls are hidden only if both sides changed by more than 5 pixels:
    // from 800 by 600 to 1920 by 1040 they are, from 1915 by 1040 they are not.
    if (maximized && !m_tracker.maximized()) {
        if (changeX > 5 && changeY > 5)
            HideControls();
        m_tracker.unlockSize();
        m_tracker.setMaximized(true);
        assignFontToWindow();
    } else if (!maximized && !m_tracker.sizeLocked()) {
        if (m_tracker.maximized()) {
            HideControls();
            m_placementStore.dropRestoreMaximized();
        }
        m_tracker.setMaximized(false);
        assignFontToWindow();
    }

    // A window that opened maximized has no restored bounds of its own: the
    // platform would give it its unscaled design size. It takes the
    // design's share of the screen instead, and keeps that as its start.
    if (!maximized && m_needsNormalBounds) {
        m_needsNormalBounds = false;
        m_startBounds = m_normalBounds;
        HideControls();
        setBounds(m_normalBounds.translated(screenOrigin()));
    }

    const bool borderless = m_window->windowFlags() & Qt::FramelessWindowHint;
    // Bounds the component sets itself are never put back.
    const QRect start = m_startBounds.translated(screenOrigin());
    // A borderless or size-locked window is put back to its start bounds whenever it strays, but
    // not while setBounds is running.
    if (!maximized && m_settingBounds == 0 && (borderless || m_tracker.sizeLocked()) && outerRect() != start)
        setBounds(start);

    const QSize now = outerSize();
    // Changes of 5 pixels or less are ignored: a window going from 800 to 803 wide keeps its
    // layout and its last size.
    if (std::abs(now.width() - m_tracker.lastSize().width()) > 5
        || std::abs(now.height() - m_tracker.lastSize().height()) > 5) {
        ResizeControls();
        m_window->update();
        ShowControls();
        m_tracker.setLastSize(now);
    }
    if (focus != m_window)
        restoreFocus(focus);
    // The placement is saved after each handled change; the closing show covers the paths above
    // that hid the controls without rescaling.
    SavePlacement();
    ShowControls();
}

void TElasticForm::windowStateChanged(Qt::WindowStates oldState)
{
    const bool normalStyle = !(m_window->windowFlags() & Qt::WindowStaysOnTopHint);
    // The tracker turns the old and new states into one kind of change, or None when it sees
    // nothing to handle.
    switch (m_tracker.stateChanged(oldState, m_window->windowState())) {
    case WindowStateTracker::StateChange::Minimized:
        storeActiveControlName();
        SavePlacement();
        m_tracker.setMaximized(false);
        m_tracker.setLastSize(outerSize());
        break;
    case WindowStateTracker::StateChange::Maximized:
        storeActiveControlName();
        HideControls();
        break;
    case WindowStateTracker::StateChange::Restored:
        // A window that stays on top keeps its controls shown when restored.
        if (normalStyle) {
            storeActiveControlName();
            HideControls();
        }
        break;
    case WindowStateTracker::StateChange::None:
        break;
    }
}

void TElasticForm::stateSettled()
{
    // The size is handled only once the state change has come to rest, and only while the gate is
    // open.
    if (gateOpen())
        sizeChanged();
}

void TElasticForm::activated()
{
    m_tracker.activated();
    // A window still waiting to be shown maximized is given its saved placement on its first
    // activation, and the store is told it is done.
    if (m_placementStore.maximizedPending()) {
        PlacementStore::apply(m_window, m_placementStore.record(), elastic::WindowPlacement::ShowMaximized,
                              [this](const QRect &bounds) { setBounds(bounds); });
        ShowControls();
        m_placementStore.maximizedRestored();
    }
}

void TElasticForm::shown()
{
    // A saved size is taken from the store once; resolution-independent windows keep their
    // controls shown while it is applied.
    if (const std::optional<QSizeF> size = m_placementStore.takeSize()) {
        if (!m_resolutionIndependence)
            HideControls();
        m_startBounds.setSize(QSize(elastic::fromFraction(size->width(), m_screen.width()),
                                    elastic::fromFraction(size->height(), m_screen.height())));
        if (!(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
            setBounds(m_startBounds.translated(screenOrigin()));
    }
    // Unless the tracker says not to, every show rescales the controls from their bases.
    if (!m_tracker.showRescaleOff()) {
        HideControls();
        ResizeControls();
        ShowControls();
    }
}

void TElasticForm::dragSettled()
{
    // With the gate closed the drag is only ended, so a later drag starts fresh.
    if (!gateOpen()) {
        m_tracker.endDrag();
        return;
    }
    m_tracker.unlockSize();
    const QSize outer = outerSize();
    const QSize last = m_tracker.lastSize();
    // A size change that came while the drag was on has not been handled.
    const bool unhandled = std::abs(outer.width() - last.width()) > 5 || std::abs(outer.height() - last.height()) > 5;
    if (m_tracker.dragResized() || unhandled) {
        const QPointer<QWidget> focus = rememberFocus();
        HideControls();
        // The size that keeps the design's proportions is set while the drag is still counted, so
        // the size event it brings is not handled on its own.
        if (m_maintainProportions) {
            // Still counted as the drag, so that the size event it brings is
            // not handled on its own.
            const QSize kept = elastic::proportionalDragSize(m_tracker.dragStart(), outer);
            if (kept != outer)
                setBounds(QRect(outerRect().topLeft(), kept));
        }
        // The drag ends before ResizeControls, which would otherwise return at once.
        m_tracker.endDrag();
        ResizeControls();
        m_window->update();
        ShowControls();
        restoreFocus(focus);
    }
    // Ended again for the path where nothing was resized; a window dragged from the frame is no
    // longer maximized.
    m_tracker.endDrag();
    m_tracker.setMaximized(false);
    SavePlacement();
}

void TElasticForm::DisplayChanged()
{
    // Returns until geometry has been set up, and when the new screen size is empty, unchanged, or
    // the old one was never known.
    if (!m_window || !m_geometryInitialized)
        return;
    const QSize now = screenSize();
    if (now.isEmpty() || now == m_screen || m_screen.isEmpty())
        return;
    const QSize old = m_screen;
    // The new screen becomes the design screen, so each later change is measured from the screen
    // the window was on.
    m_design.screenWidth = now.width();
    m_design.screenHeight = now.height();
    m_screen = now;
    // The ratio is taken from the screen the window was on, which is the
    // design screen only until the first change.
    const double ratioX = double(now.width()) / old.width();
    const double ratioY = double(now.height()) / old.height();
    // The normal bounds follow the screen too, so a later first restore lands in proportion.
    m_normalBounds = elastic::displayChangeBounds(m_normalBounds, ratioX, ratioY);
    if (!(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))) {
        QScreen *screen = m_window->screen();
        const QPoint origin = screen ? screen->availableGeometry().topLeft() : QPoint();
        // The window's bounds are scaled relative to the available area's corner and moved back to
        // it; a maximized, minimized or full-screen window keeps its bounds.
        const QRect bounds = outerRect().translated(-origin);
        setBounds(elastic::displayChangeBounds(bounds, ratioX, ratioY).translated(origin));
    }
    HideControls();
    ResizeControls();
    ShowControls();
}

void TElasticForm::watchScreen()
{
    // There is nothing to watch before the window has a native handle; a later call from
    // screenAvailableGeometryChanged watches then.
    QWindow *handle = m_window->windowHandle();
    if (!handle)
        return;
    // Unique, since this runs again on every screen change and would otherwise connect once more
    // each time.
    connect(handle, &QWindow::screenChanged, this, &TElasticForm::screenAvailableGeometryChanged,
            Qt::UniqueConnection);
    QScreen *screen = handle->screen();
    if (screen == m_watchedScreen)
        return;
    // Only one screen is watched: the old one's signals are dropped before the new one's are
    // connected.
    if (m_watchedScreen)
        disconnect(m_watchedScreen, nullptr, this, nullptr);
    m_watchedScreen = screen;
    if (screen)
        connect(screen, &QScreen::availableGeometryChanged, this, &TElasticForm::screenAvailableGeometryChanged);
}

void TElasticForm::screenAvailableGeometryChanged()
{
    // The window may have moved to another screen, so the watched screen is checked first.
    watchScreen();
    // Signalled from inside the platform's geometry handling: the window's
    // own bounds are set after that has finished.
    QTimer::singleShot(0, this, [this] {
        if (gateOpen())
            DisplayChanged();
    });
}

void TElasticForm::paintBackground(QEvent *, bool *handled)
{
    *handled = false;
    // Without an image, or with an empty pixmap, the event passes on unhandled and the widget
    // paints as usual.
    if (!m_bkGrndImage)
        return;
    const QPixmap picture = m_bkGrndImage->pixmap();
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        return;
    QWidget *client = clientWidget();
    QPainter painter(client);
    // A client-aligned label's pixmap is stretched over the outer size; any other alignment tiles
    // it at its own size over the client.
    if (ControlScaler::alignOf(m_bkGrndImage) == elastic::Align::Client) {
        painter.drawPixmap(QRect(QPoint(0, 0), outerSize()), picture);
    } else {
        for (const QPoint &position : elastic::tilePositions(client->size(), picture.size()))
            painter.drawPixmap(position, picture);
    }
    *handled = true;
}
