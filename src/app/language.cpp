#include "app/language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QSettings>
#include <QTranslator>

#ifndef CORVALE_TRANSLATIONS_FROM_PROGRAM
#define CORVALE_TRANSLATIONS_FROM_PROGRAM ""
#endif
#ifndef CORVALE_INSTALLED_TRANSLATIONS_DIR
#define CORVALE_INSTALLED_TRANSLATIONS_DIR ""
#endif
#ifndef CORVALE_BUILD_TRANSLATIONS_DIR
#define CORVALE_BUILD_TRANSLATIONS_DIR ""
#endif

namespace language {

namespace {

const QString kEnglish = QStringLiteral("en");

// "de_DE.UTF-8@euro" -> "de_DE", "de"; C and POSIX -> "en".
QStringList candidatesOf(QString locale)
{
    locale = locale.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0).trimmed();
    if (locale.isEmpty())
        return {};
    if (locale == QLatin1String("C") || locale == QLatin1String("POSIX"))
        return {kEnglish};
    locale.replace(QLatin1Char('-'), QLatin1Char('_'));
    QStringList result{locale};
    const QString base = locale.section(QLatin1Char('_'), 0, 0).toLower();
    if (!base.isEmpty() && base != locale)
        result << base;
    return result;
}

} // namespace

QString fromArguments(const QStringList &arguments)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--lang") && i + 1 < arguments.size())
            return arguments.at(i + 1).trimmed();
        if (argument.startsWith(QLatin1String("--lang=")))
            return argument.mid(7).trimmed();
    }
    return QString();
}

QStringList fromEnvironment(const QProcessEnvironment &environment)
{
    QString locale;
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = environment.value(QString::fromLatin1(name));
        if (!locale.isEmpty())
            break;
    }
    const QStringList fromLocale = candidatesOf(locale);
    QStringList result;
    // gettext ignores LANGUAGE under the C locale; so does the window.
    if (fromLocale != QStringList{kEnglish}) {
        const QStringList list = environment.value(QStringLiteral("LANGUAGE")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
        for (const QString &entry : list)
            result << candidatesOf(entry);
    }
    result << fromLocale;
    return result;
}

QString choose(const QStringList &wanted, const QStringList &available)
{
    for (const QString &language : wanted) {
        if (language == kEnglish || language.startsWith(QLatin1String("en_")))
            return kEnglish;
        if (available.contains(language))
            return language;
    }
    return kEnglish;
}

QStringList available(const QString &folder)
{
    QStringList result;
    if (folder.isEmpty())
        return result;
    const QStringList files = QDir(folder).entryList({QStringLiteral("corvale_*.qm")}, QDir::Files, QDir::Name);
    for (const QString &file : files)
        result << file.mid(8, file.size() - 8 - 3);
    return result;
}

QString translationsFolder()
{
    const QString fromProgram = QString::fromUtf8(CORVALE_TRANSLATIONS_FROM_PROGRAM);
    const QStringList folders = {
        fromProgram.isEmpty() ? QString() : QDir(QCoreApplication::applicationDirPath()).filePath(fromProgram),
        QString::fromUtf8(CORVALE_INSTALLED_TRANSLATIONS_DIR),
        QString::fromUtf8(CORVALE_BUILD_TRANSLATIONS_DIR),
    };
    for (const QString &folder : folders) {
        if (!folder.isEmpty() && !available(folder).isEmpty())
            return QDir::cleanPath(folder);
    }
    return QString();
}

QString install(QCoreApplication &app, const QStringList &arguments)
{
    QStringList wanted;
    const QString asked = fromArguments(arguments);
    if (!asked.isEmpty())
        wanted << candidatesOf(asked);
    const QString setting = QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Corvale"),
                                      QStringLiteral("corvale"))
                                .value(QStringLiteral("Language"))
                                .toString();
    if (wanted.isEmpty() && !setting.trimmed().isEmpty())
        wanted << candidatesOf(setting);
    if (wanted.isEmpty())
        wanted = fromEnvironment(QProcessEnvironment::systemEnvironment());

    const QString folder = translationsFolder();
    const QString chosen = choose(wanted, available(folder));
    if (chosen == kEnglish)
        return chosen;

    auto *ours = new QTranslator(&app);
    if (ours->load(QStringLiteral("corvale_") + chosen, folder))
        QCoreApplication::installTranslator(ours);
    // Qt's own texts (the buttons of message boxes, the file and print
    // dialogs), from Debian's translations of Qt.
    auto *qt = new QTranslator(&app);
    if (qt->load(QLocale(chosen), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    return chosen;
}

} // namespace language
