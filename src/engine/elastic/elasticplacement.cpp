#include "engine/elastic/elasticplacement.h"

#include "engine/shared/rounding.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace elastic {

namespace {

const QString kTotalControls = QStringLiteral("Total Controls");
const QString kWindowState = QStringLiteral("Window State");
const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kMaxTrackWidth = QStringLiteral("MaxTrackWidth");
const QString kMaxTrackHeight = QStringLiteral("MaxTrackHeight");

QString visibleKey(int index)
{
    return QStringLiteral("Visible ") + QString::number(index);
}

// The record's entries in their stored order.
struct RecordKey
{
    const char *key;
    int WindowPlacement::*field;
};
const RecordKey kRecordKeys[] = {
    {"wp length ", &WindowPlacement::length},
    {"wp flags", &WindowPlacement::flags},
    {"wp showCmd", &WindowPlacement::showCmd},
    {"wp MinPosX", &WindowPlacement::minPosX},
    {"wp MinPosY", &WindowPlacement::minPosY},
    {"wp MaxPosX", &WindowPlacement::maxPosX},
    {"wp MaxPosY", &WindowPlacement::maxPosY},
    {"wp NormPosLeft", &WindowPlacement::normPosLeft},
    {"wp NormPosTop", &WindowPlacement::normPosTop},
    {"wp NormPosRight", &WindowPlacement::normPosRight},
    {"wp NormPosBottom", &WindowPlacement::normPosBottom},
};

} // namespace

bool WindowPlacement::operator==(const WindowPlacement &other) const
{
    for (const RecordKey &entry : kRecordKeys) {
        if (this->*entry.field != other.*entry.field)
            return false;
    }
    return true;
}

QString placementStorePath(const QString &elFrmIniFile)
{
    const QString name = elFrmIniFile.trimmed();
    if (name.isEmpty())
        return QString();
    // Names written as registry keys use backslashes on every platform.
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo(path).isRelative())
        path = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QLatin1Char('/') + path;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".ini");
    return QDir::cleanPath(path);
}

std::optional<SavedPlacement> readPlacement(const QString &storePath, const QString &section, int controlCount)
{
    if (storePath.isEmpty() || !QFileInfo::exists(storePath))
        return std::nullopt;
    QSettings store(storePath, QSettings::IniFormat);
    if (!store.childGroups().contains(section))
        return std::nullopt;
    store.beginGroup(section);

    SavedPlacement placement;
    placement.totalControls = store.value(kTotalControls, 0).toInt();
    // A section written for another set of controls is ignored as a whole.
    if (placement.totalControls != controlCount)
        return std::nullopt;
    placement.windowState = store.value(kWindowState, 0).toInt();
    placement.left = store.value(kLeft, 0.0).toDouble();
    placement.top = store.value(kTop, 0.0).toDouble();
    placement.width = store.value(kWidth, 0.0).toDouble();
    placement.height = store.value(kHeight, 0.0).toDouble();
    placement.maxTrackWidth = store.value(kMaxTrackWidth, 0).toInt();
    placement.maxTrackHeight = store.value(kMaxTrackHeight, 0).toInt();
    for (int i = 0; i < controlCount; ++i)
        placement.visible.push_back(store.value(visibleKey(i), true).toBool());
    for (const RecordKey &entry : kRecordKeys)
        placement.record.*entry.field = store.value(QString::fromLatin1(entry.key), 0).toInt();
    return placement;
}

bool writePlacement(const QString &storePath, const QString &section, const SavedPlacement &placement,
                    bool withFractions)
{
    if (storePath.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(storePath).absolutePath());
    QSettings store(storePath, QSettings::IniFormat);
    store.beginGroup(section);
    store.setValue(kTotalControls, placement.totalControls);
    store.setValue(kWindowState, placement.windowState);
    if (withFractions) {
        store.setValue(kLeft, placement.left);
        store.setValue(kTop, placement.top);
        store.setValue(kWidth, placement.width);
        store.setValue(kHeight, placement.height);
    }
    store.setValue(kMaxTrackWidth, placement.maxTrackWidth);
    store.setValue(kMaxTrackHeight, placement.maxTrackHeight);
    for (int i = 0; i < int(placement.visible.size()); ++i)
        store.setValue(visibleKey(i), bool(placement.visible[size_t(i)]));
    for (const RecordKey &entry : kRecordKeys)
        store.setValue(QString::fromLatin1(entry.key), placement.record.*entry.field);
    store.endGroup();
    store.sync();
    return store.status() == QSettings::NoError;
}

double placementFraction(int value, int extent)
{
    return extent == 0 ? 0.0 : double(value) / extent;
}

int fromFraction(double fraction, int extent)
{
    return rounding::nearest(extent * fraction);
}

int maximizedTrackLimit(int windowExtent, int screenExtent)
{
    if (screenExtent <= 0)
        return 0;
    const int limit = -rounding::nearest(double(windowExtent) / screenExtent * 100.0);
    return limit <= -100 ? 0 : limit;
}

} // namespace elastic
