#pragma once

#include "engine/elastic/elasticgeometry.h"
#include "engine/elastic/elasticplacement.h"
#include "ui/elastic/controlscaler.h"
#include "ui/elastic/placementstore.h"
#include "ui/elastic/windowstatetracker.h"

#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QObject>
#include <QPointer>

#include <optional>
#include <stdexcept>
#include <vector>

class QScreen;

// Creating the component on something that is not a window, or a second
// one on the same window.
class ElasticFormError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Keeps a window's named controls, grids and fonts proportional to the
// window's size and to the screen. Dropped on a window, it watches the
// window's events and rescales when the size has settled; it can also keep
// the window's placement from one run to the next (ElFrmIniFile). It places
// the window and runs the operations; the controls are scaled by its
// ControlScaler, the placement kept by its PlacementStore, and what the
// events mean is followed by its WindowStateTracker.
//
// How the window's events reach it: the Qt event or signal, what it stands
// for, and the Windows message that carries it there.
//   Resize                  size changed (WM_SIZE); a spontaneous one of a
//                           window in the normal state is the frame being
//                           dragged (WM_SIZING) instead, the first of a burst
//                           its beginning (WM_ENTERSIZEMOVE)
//   Move, Resize            position about to change (WM_WINDOWPOSCHANGING);
//                           a spontaneous Move also starts or prolongs a
//                           drag, of the title bar
//   no Resize or Move of a drag for DragSettleTime
//                           drag ends (WM_EXITSIZEMOVE): Qt does not report
//                           the start and end of a frame drag everywhere
//   WindowStateChange       the minimize, maximize and restore commands
//                           (WM_SYSCOMMAND); it comes after the change, and
//                           the size is handled once the new state's size
//                           has come (or DragSettleTime later)
//   Close                   the close command (WM_SYSCOMMAND)
//   Show                    shown (WM_SHOWWINDOW)
//   WindowActivate          activated (WM_ACTIVATE)
//   Enter                   pointer over the window (WM_SETCURSOR)
//   Paint of the client     erase background (WM_ERASEBKGND)
//   QScreen::availableGeometryChanged, QWindow::screenChanged
//                           screen resolution changed (WM_DISPLAYCHANGE)
//   setMinimumSize, setMaximumSize
//                           the answer to the size-limits query
//                           (WM_GETMINMAXINFO): Qt asks nothing, so the
//                           limits are set on the window whenever they may
//                           have changed. The maximized position stays the
//                           platform's: Qt and the window managers take a
//                           moved window out of the maximized state.
//   the window's destruction (WM_DESTROY)
//                           the component is the window's child and goes
//                           with it, letting go of the events
class TElasticForm : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool ElasticHorizontal READ ElasticHorizontal WRITE setElasticHorizontal)
    Q_PROPERTY(bool ElasticVertical READ ElasticVertical WRITE setElasticVertical)
    Q_PROPERTY(bool ElasticFont READ ElasticFont WRITE setElasticFont)
    Q_PROPERTY(int DesignScreenWidth READ DesignScreenWidth WRITE setDesignScreenWidth)
    Q_PROPERTY(int DesignScreenHeight READ DesignScreenHeight WRITE setDesignScreenHeight)
    Q_PROPERTY(int DesignPixelsPerInch READ DesignPixelsPerInch WRITE setDesignPixelsPerInch)
    Q_PROPERTY(int MaximizedPosX READ MaximizedPosX WRITE setMaximizedPosX)
    Q_PROPERTY(int MaximizedPosY READ MaximizedPosY WRITE setMaximizedPosY)
    Q_PROPERTY(int MinimumTrackWidth READ MinimumTrackWidth WRITE setMinimumTrackWidth)
    Q_PROPERTY(int MinimumTrackHeight READ MinimumTrackHeight WRITE setMinimumTrackHeight)
    Q_PROPERTY(int MaximumTrackWidth READ MaximumTrackWidth WRITE setMaximumTrackWidth)
    Q_PROPERTY(int MaximumTrackHeight READ MaximumTrackHeight WRITE setMaximumTrackHeight)
    Q_PROPERTY(int DesignFormWidth READ DesignFormWidth WRITE setDesignFormWidth)
    Q_PROPERTY(int DesignFormHeight READ DesignFormHeight WRITE setDesignFormHeight)
    Q_PROPERTY(int DesignFormClientWidth READ DesignFormClientWidth WRITE setDesignFormClientWidth)
    Q_PROPERTY(int DesignFormClientHeight READ DesignFormClientHeight WRITE setDesignFormClientHeight)
    Q_PROPERTY(int DesignFormLeft READ DesignFormLeft WRITE setDesignFormLeft)
    Q_PROPERTY(int DesignFormTop READ DesignFormTop WRITE setDesignFormTop)
    Q_PROPERTY(bool MaintainProportions READ MaintainProportions WRITE setMaintainProportions)
    Q_PROPERTY(QFont Font READ Font WRITE setFont)
    Q_PROPERTY(QLabel *BkGrndImage READ BkGrndImage WRITE setBkGrndImage)
    Q_PROPERTY(bool DBGridSelfResize READ DBGridSelfResize WRITE setDBGridSelfResize)
    Q_PROPERTY(QString ElFrmIniFile READ ElFrmIniFile WRITE setElFrmIniFile)
    Q_PROPERTY(float Version READ Version WRITE setVersion)
    Q_PROPERTY(bool GridColumnWidthResize READ GridColumnWidthResize WRITE setGridColumnWidthResize)
    Q_PROPERTY(bool GridRowHeightResize READ GridRowHeightResize WRITE setGridRowHeightResize)
    Q_PROPERTY(bool GridFontResize READ GridFontResize WRITE setGridFontResize)
    Q_PROPERTY(bool FontWarning READ FontWarning WRITE setFontWarning)
    Q_PROPERTY(bool LookForExtraFonts READ LookForExtraFonts WRITE setLookForExtraFonts)
    Q_PROPERTY(bool ResolutionIndependence READ ResolutionIndependence WRITE setResolutionIndependence)
    Q_PROPERTY(QString EFActiveControl READ EFActiveControl WRITE setEFActiveControl)

public:
    // A size change, or a move, is taken as part of a frame drag until none
    // has come for this long (milliseconds).
    static constexpr int DragSettleTime = WindowStateTracker::SettleTime;
    // Dynamic properties read from the widgets: a control's alignment
    // ("Top", "Bottom", "Left", "Right", "Client") and the window's start
    // position ("Designed", "ScreenCenter", "DesktopCenter",
    // "MainFormCenter"; Designed when absent).
    static constexpr const char *AlignProperty = ControlScaler::AlignProperty;
    static constexpr const char *PositionProperty = "Position";

    // `owner` must be a window; throws ElasticFormError otherwise, or when
    // the window already has a component.
    explicit TElasticForm(QObject *owner);
    ~TElasticForm() override;

    bool ElasticHorizontal() const { return m_elasticHorizontal; }
    void setElasticHorizontal(bool on) { m_elasticHorizontal = on; }
    bool ElasticVertical() const { return m_elasticVertical; }
    void setElasticVertical(bool on) { m_elasticVertical = on; }
    bool ElasticFont() const { return m_elasticFont; }
    void setElasticFont(bool on) { m_elasticFont = on; }
    int DesignScreenWidth() const { return m_design.screenWidth; }
    void setDesignScreenWidth(int value) { m_design.screenWidth = value; }
    int DesignScreenHeight() const { return m_design.screenHeight; }
    void setDesignScreenHeight(int value) { m_design.screenHeight = value; }
    int DesignPixelsPerInch() const { return m_designPixelsPerInch; }
    void setDesignPixelsPerInch(int value) { m_designPixelsPerInch = value; }
    int MaximizedPosX() const { return m_track.maximizedPosX; }
    void setMaximizedPosX(int value);
    int MaximizedPosY() const { return m_track.maximizedPosY; }
    void setMaximizedPosY(int value);
    int MinimumTrackWidth() const { return m_track.minimumTrackWidth; }
    void setMinimumTrackWidth(int value);
    int MinimumTrackHeight() const { return m_track.minimumTrackHeight; }
    void setMinimumTrackHeight(int value);
    int MaximumTrackWidth() const { return m_track.maximumTrackWidth; }
    void setMaximumTrackWidth(int value);
    int MaximumTrackHeight() const { return m_track.maximumTrackHeight; }
    void setMaximumTrackHeight(int value);
    int DesignFormWidth() const { return m_design.formWidth; }
    void setDesignFormWidth(int value) { m_design.formWidth = value; }
    int DesignFormHeight() const { return m_design.formHeight; }
    void setDesignFormHeight(int value) { m_design.formHeight = value; }
    int DesignFormClientWidth() const { return m_design.clientWidth; }
    void setDesignFormClientWidth(int value) { m_design.clientWidth = value; }
    int DesignFormClientHeight() const { return m_design.clientHeight; }
    void setDesignFormClientHeight(int value) { m_design.clientHeight = value; }
    int DesignFormLeft() const { return m_design.formLeft; }
    void setDesignFormLeft(int value) { m_design.formLeft = value; }
    int DesignFormTop() const { return m_design.formTop; }
    void setDesignFormTop(int value) { m_design.formTop = value; }
    bool MaintainProportions() const { return m_maintainProportions; }
    void setMaintainProportions(bool on) { m_maintainProportions = on; }
    // The window's font as the component manages it; assigning it also
    // gives it to the window.
    QFont Font() const { return m_font; }
    void setFont(const QFont &font);
    // A label whose picture is painted as the window's background; the
    // label itself is hidden.
    QLabel *BkGrndImage() const { return m_bkGrndImage; }
    void setBkGrndImage(QLabel *image);
    bool DBGridSelfResize() const { return m_dbGridSelfResize; }
    void setDBGridSelfResize(bool on) { m_dbGridSelfResize = on; }
    QString ElFrmIniFile() const { return m_placementStore.fileName(); }
    void setElFrmIniFile(const QString &name) { m_placementStore.setFileName(name); }
    float Version() const { return 601.0f; }
    void setVersion(float) {}
    bool GridColumnWidthResize() const { return m_gridColumnWidthResize; }
    void setGridColumnWidthResize(bool on) { m_gridColumnWidthResize = on; }
    bool GridRowHeightResize() const { return m_gridRowHeightResize; }
    void setGridRowHeightResize(bool on) { m_gridRowHeightResize = on; }
    bool GridFontResize() const { return m_gridFontResize; }
    void setGridFontResize(bool on) { m_gridFontResize = on; }
    // Kept with the design values; there is no design time here to warn in.
    bool FontWarning() const { return m_fontWarning; }
    void setFontWarning(bool on) { m_fontWarning = on; }
    bool LookForExtraFonts() const { return m_lookForExtraFonts; }
    void setLookForExtraFonts(bool on) { m_lookForExtraFonts = on; }
    bool ResolutionIndependence() const { return m_resolutionIndependence; }
    void setResolutionIndependence(bool on) { m_resolutionIndependence = on; }
    QString EFActiveControl() const { return m_efActiveControl; }
    void setEFActiveControl(const QString &name) { m_efActiveControl = name; }

    QWidget *window() const { return m_window; }

    // The operations the event handling runs; public for windows that want
    // to rescale at a moment of their own.
    void InitializeGeometry();
    void ResizeControls();
    void HideControls();
    void ShowControls();
    void LoadPlacement();
    void SavePlacement();
    // What a change of screen resolution does; runs by itself when the
    // window's screen changes size or the window moves to another screen.
    void DisplayChanged();

    // The managed controls in rescaling order, with their records.
    QList<QWidget *> managedControls() const;
    const std::vector<TFrame> &records() const { return m_scaler.records(); }

    // State, for the window and for tests.
    QRect startBounds() const { return m_startBounds; }
    QSize baseClientSize() const { return m_baseClient; }
    int baseFontSize() const { return m_baseFontSize; }
    double fontFactor() const { return m_fontFactor; }
    double FactorX() const { return m_factorX; }
    bool sizeLocked() const { return m_tracker.sizeLocked(); }
    int positionCounter() const { return m_tracker.positionCounter(); }
    bool isDragging() const { return m_tracker.dragging(); }
    // A drag, or a change of the window's state, waits to settle, or the
    // state changed so recently that a size change would not be the user's.
    bool isSettling() const { return m_tracker.settling() || m_tracker.justChangedState(); }
    // Set while a show does not rescale: from when the pointer is over the
    // window, or it is closed or minimized, until it is maximized, moved or
    // sized.
    bool showRescaleOff() const { return m_tracker.showRescaleOff(); }
    bool rescaledOnce() const { return m_rescaledOnce; }
    int rescaleCount() const { return m_rescaleCount; }

    // A font's size in classic units (points at 96 pixels per inch) and a
    // copy of it at another such size, kept in pixels when it was given in
    // pixels.
    static int fontSize(const QFont &font) { return ControlScaler::fontSize(font); }
    static QFont withFontSize(const QFont &font, int size) { return ControlScaler::withFontSize(font, size); }

signals:
    // After every rescaling of the controls.
    void OnAfterResize(QObject *Sender);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The maximized-window area of the window's screen; positions are
    // taken from its top left corner.
    virtual QSize screenSize() const;
    QPoint screenOrigin() const;

private:
    QWidget *clientWidget() const;
    QSize clientSize() const;
    QSize outerSize() const;
    QRect outerRect() const;
    QMargins measuredFrameMargins() const;
    // The window's frame: as measured when that can be a frame, else the
    // last one that could.
    QMargins frameMargins() const;
    bool frameKnown() const;
    void setBounds(const QRect &outer);
    void applyPendingBounds();

    bool gateOpen() const;
    void commonSteps();
    void startUp();
    void sizeChanged();
    void windowStateChanged(Qt::WindowStates oldState);
    void activated();
    void shown();
    void dragSettled();
    void stateSettled();
    void paintBackground(QEvent *event, bool *handled);
    void watchScreen();
    void screenAvailableGeometryChanged();

    ScalingOptions scalingOptions() const;
    void assignFontToWindow();
    void applySizeLimits();

    QWidget *rememberFocus() const;
    void restoreFocus(QWidget *control);
    void focusActiveControl();
    void storeActiveControlName();

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_watchedClient;
    ControlScaler m_scaler;
    PlacementStore m_placementStore;
    WindowStateTracker m_tracker;

    // Published values.
    bool m_elasticHorizontal = true;
    bool m_elasticVertical = true;
    bool m_elasticFont = true;
    int m_designPixelsPerInch = 0;
    elastic::DesignForm m_design;
    elastic::TrackSettings m_track;
    bool m_maintainProportions = false;
    QFont m_font;
    QPointer<QLabel> m_bkGrndImage;
    bool m_dbGridSelfResize = false;
    bool m_gridColumnWidthResize = true;
    bool m_gridRowHeightResize = true;
    bool m_gridFontResize = true;
    bool m_fontWarning = true;
    bool m_lookForExtraFonts = true;
    bool m_resolutionIndependence = true;
    QString m_efActiveControl;

    // Geometry.
    bool m_geometryInitialized = false;
    elastic::ScreenRatios m_ratios;
    QSize m_screen;
    int m_startFontSize = 0;
    QRect m_startBounds;
    QRect m_normalBounds;
    bool m_needsNormalBounds = false;
    QSize m_baseClient;
    int m_baseFontSize = 0;
    double m_fontFactor = 1.0;
    double m_factorX = 1.0;
    bool m_rescaledOnce = false;
    int m_rescaleCount = 0;

    // The window.
    bool m_started = false;
    int m_settingBounds = 0;
    std::optional<QRect> m_pendingBounds;
    mutable QMargins m_knownFrame;
    QPointer<QScreen> m_watchedScreen;
    QSize m_platformMinimum;
    QSize m_platformMaximum;
    bool m_limitsSet = false;
};
