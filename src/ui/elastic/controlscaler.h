#pragma once

#include "engine/elastic/elasticgeometry.h"

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <vector>

// Base values of one managed control, taken at the first rescaling; every
// later rescaling starts from them, so repeated resizing does not gather
// rounding errors.
struct TFrame
{
    // A font of the control besides its own: a QFont property of the
    // control, or the font of one of its parts (a grid's headers).
    struct ExtraFont
    {
        QPointer<QWidget> holder;
        QByteArray property; // empty: the holder's own font
        int base = 0;
        bool inPixels = false;
    };

    QPointer<QWidget> control;
    elastic::Align align = elastic::Align::None;
    int BaseLeft = 0;
    int BaseTop = 0;
    int BaseWidth = 0;
    int BaseHeight = 0;
    int FontBase = 0;
    bool fontInPixels = false;
    int unscaledFontSize = 0;
    int TabFontBase = 0;
    bool tabFontInPixels = false;
    std::vector<ExtraFont> ExtraFonts;
    std::vector<int> ColumnBases;
    int ColumnCount = 0;
    bool ColumnsManaged = false;
    int RowHeightBase = 0;
    int TitleRowBase = 0;
    bool DataActive = true;
    int ButtonHeightBase = 0;
    int ButtonWidthBase = 0;
    bool SavedVisible = true;
};

// What a rescaling changes besides the controls' bounds.
struct ScalingOptions
{
    bool horizontal = true;
    bool vertical = true;
    bool fonts = true;
    bool gridColumnWidths = true;
    bool gridRowHeights = true;
    bool gridFonts = true;
};

// The sizes a rescaling scales by: the client area now and at the base, the
// font's factor, and the screen's horizontal ratio for column bases taken
// again.
struct ScalingFactors
{
    QSize client;
    QSize baseClient;
    double fontFactor = 1.0;
    double ratioX = 1.0;
};

// The named controls of a window's client area and their base values:
// finds them once, in the order aligned controls are laid out, takes their
// bases at the first rescaling and from then on sets their bounds, fonts,
// grid columns and rows, tool-bar buttons and label sizes from those bases.
// Knows nothing of the window's events.
class ControlScaler
{
public:
    // A control's alignment: "Top", "Bottom", "Left", "Right", "Client".
    static constexpr const char *AlignProperty = "Align";

    // Finds the managed controls under `client` and records their current
    // bounds; only the first call searches.
    void collect(QWidget *client);
    bool collected() const { return m_collected; }

    // Each control's base values, from its current state on a screen of
    // these ratios.
    void takeBases(const elastic::ScreenRatios &ratios, bool lookForExtraFonts);
    // Every control, in order, from its bases.
    void rescale(const ScalingOptions &options, const ScalingFactors &factors);

    // Hides the controls placed directly on `client`, keeping every
    // control's own visibility; does nothing when already hidden.
    void hide(QWidget *client);
    // Gives the hidden controls their kept visibility back.
    void show(QWidget *client);
    bool hidden() const { return m_hidden; }

    // The controls' own visibility now (while hidden: the one that will be
    // given back), and setting it, as a saved placement does.
    std::vector<bool> visibility() const;
    void setVisibility(const std::vector<bool> &visible);

    QList<QWidget *> controls() const;
    const std::vector<TFrame> &records() const { return m_records; }
    int count() const { return int(m_records.size()); }
    QWidget *controlNamed(const QString &name) const;
    bool manages(const QWidget *widget) const;

    // A font's size in classic units (points at 96 pixels per inch) and a
    // copy of it at another such size, kept in pixels when it was given in
    // pixels.
    static int fontSize(const QFont &font);
    static QFont withFontSize(const QFont &font, int size);
    static elastic::Align alignOf(const QWidget *widget);
    // The control's own visibility flag: a child that was never shown or
    // hidden on its own counts as visible, whatever its parent shows.
    static bool ownVisibility(const QWidget *widget);

private:
    enum class Kind { Other, Grid, Notebook, Label, ToolBar };

    static Kind kindOf(const QWidget *control);
    void collectUnder(QWidget *parent, std::vector<QWidget *> &found) const;
    static void order(std::vector<QWidget *> &controls);
    void takeBases(TFrame &record, const elastic::ScreenRatios &ratios, bool lookForExtraFonts);
    void rescale(TFrame &record, const ScalingOptions &options, const ScalingFactors &factors);
    static void takeColumnBases(TFrame &record, double ratioX);
    static void applyFonts(TFrame &record, const ScalingOptions &options, double fontFactor);
    static void applyRowHeights(TFrame &record, const ScalingOptions &options, double factorY, double ratioX);
    void alignSiblings(QWidget *control);

    bool m_collected = false;
    bool m_hidden = false;
    std::vector<TFrame> m_records;
};
