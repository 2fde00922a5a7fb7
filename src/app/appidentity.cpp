#include "app/appidentity.h"

#include <QGuiApplication>

void setApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Corvale"));
    QCoreApplication::setApplicationName(QStringLiteral("corvale"));
    // Matches the desktop entry, so the task bar finds its name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.corvale.Corvale"));
}
