#pragma once

#include <QString>

#include <optional>
#include <vector>

// The saved placement of an elastic window: where it was, how large, whether
// maximized and which of its controls were visible, kept per user in an INI
// file, one section per window. Positions and sizes are fractions of the
// screen, so a window reopens at the same proportion on another screen.
namespace elastic {

// The platform's placement record as the component keeps it: show command,
// minimized and maximized positions, and the restored (normal) rectangle as
// left, top, right and bottom (right and bottom exclusive).
struct WindowPlacement
{
    static constexpr int RecordLength = 44;
    enum ShowCommand { Hide = 0, ShowNormal = 1, ShowMinimized = 2, ShowMaximized = 3 };

    int length = 0;
    int flags = 0;
    int showCmd = 0;
    int minPosX = 0;
    int minPosY = 0;
    int maxPosX = 0;
    int maxPosY = 0;
    int normPosLeft = 0;
    int normPosTop = 0;
    int normPosRight = 0;
    int normPosBottom = 0;

    bool operator==(const WindowPlacement &other) const;
};

// One window's section. Missing entries read as 0, a missing visibility as
// true.
struct SavedPlacement
{
    static constexpr int Maximized = 2;

    int totalControls = 0;
    int windowState = 0;
    double left = 0.0;
    double top = 0.0;
    double width = 0.0;
    double height = 0.0;
    int maxTrackWidth = 0;
    int maxTrackHeight = 0;
    std::vector<bool> visible;
    WindowPlacement record;
};

// The INI file an `ElFrmIniFile` value names: a relative name lives in the
// user's configuration folder for this program (".ini" added when it has no
// suffix), an absolute path is taken as it is. Empty for an empty value.
QString placementStorePath(const QString &elFrmIniFile);

// Reads `section` of the store. Nothing when the path is empty, the section
// does not exist, or it was written for a different number of controls.
std::optional<SavedPlacement> readPlacement(const QString &storePath, const QString &section, int controlCount);

// Writes every entry of `placement` into `section`; the four fractions only
// when `withFractions` (a window saved while maximized keeps those of its
// last save in the normal state). Returns false when the file could not be
// written.
bool writePlacement(const QString &storePath, const QString &section, const SavedPlacement &placement,
                    bool withFractions);

// value / extent, 0 for an empty extent.
double placementFraction(int value, int extent);
// nearest(extent x fraction).
int fromFraction(double fraction, int extent);
// The track limit a maximized window stores: minus its share of the screen
// in percent, or 0 when it fills the screen.
int maximizedTrackLimit(int windowExtent, int screenExtent);

} // namespace elastic
