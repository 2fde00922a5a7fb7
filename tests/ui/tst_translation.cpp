// The window under a pseudo-translation that wraps every translated text in
// ⟦ ⟧: any text shown without the marks never went through the translation
// system. Texts from crvle.ini and the data sets are the laboratory's own
// and must come through unwrapped. Also the choice of the language.

#include "app/cvsplash.h"
#include "app/cvunit1.h"
#include "app/helpwindow.h"
#include "app/language.h"
#include "fixtures.h"
#include "scripteddialogs.h"
#include "ui/archive/findarchiveform.h"
#include "ui/results/cvsort.h"
#include "ui/results/exportform.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

namespace {

// The opening mark; every check looks for this one only.
const QString kOpen = QStringLiteral("\u27E6");

// Wraps every source text in the marks, whatever its context, disambiguation or plural count.
class PseudoTranslator final : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        Q_UNUSED(context);
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        return kOpen + QString::fromUtf8(sourceText) + QStringLiteral("\u27E7");
    }
    // Reports itself non-empty although no translation file is loaded.
    bool isEmpty() const override { return false; }
};

// Words, not figures, file names or punctuation.
bool isWords(const QString &text)
{
    // Two ASCII letters in a row count as words: OK does, while 12, a.b or a lone dash do not.
    // Static, so it is compiled once.
    static const QRegularExpression words(QStringLiteral("[A-Za-z]{2}"));
    return text.contains(words);
}

// The laboratory's texts of the fixture's crvle.ini ([Captions], the System
// menu, the system's title), its organisms' names, and the program's name.
const QStringList kLaboratoryWords = {
    QStringLiteral("Patient Details"), QStringLiteral("Lab Number"), QStringLiteral("Sample Type"),
    QStringLiteral("Ward"),            QStringLiteral("Strips"),     QStringLiteral("AB1 strip"),
    QStringLiteral("Alpha Beta One"),  QStringLiteral("Organism 1"), QStringLiteral("Organism 2"),
    QStringLiteral("Organism 3"),      QStringLiteral("Corvale 2009[*]")};

// Where `text` should have been translated and was not.
void check(QStringList *unwrapped, const QObject *where, const char *what, const QString &text)
{
    // A text is reported when it has words, lacks the opening mark and, with ampersands removed,
    // is no laboratory word: &Strips passes as Strips.
    if (isWords(text) && !text.contains(kOpen) && !kLaboratoryWords.contains(QString(text).remove(QLatin1Char('&'))))
        *unwrapped << QStringLiteral("%1 (%2) %3: \"%4\"")
                          .arg(where->objectName(), QString::fromLatin1(where->metaObject()->className()),
                               QString::fromLatin1(what), text);
}

void checkActions(QStringList *unwrapped, const QWidget *widget)
{
    for (QAction *action : widget->actions()) {
        check(unwrapped, action, "text", action->text());
        // With no tool tip of its own an action gives its text without ampersands, which the line
        // above has checked already.
        if (action->toolTip() != QString(action->text()).remove(QLatin1Char('&')))
            check(unwrapped, action, "tool tip", action->toolTip());
    }
}

// Every text a widget and its children show or tell a screen reader.
// `own`: object names whose texts are the laboratory's or the user's.
QStringList unwrappedTexts(const QWidget *root, const QStringList &own = {})
{
    QStringList unwrapped;
    // The root plus all its descendant widgets, as findChildren searches recursively.
    QList<const QWidget *> widgets{root};
    for (const QWidget *child : root->findChildren<QWidget *>())
        widgets << child;
    for (const QWidget *widget : widgets) {
        // Only the named widget's own texts are excused; its children are still walked.
        if (own.contains(widget->objectName()))
            continue;
        if (widget->isWindow())
            check(&unwrapped, widget, "title", widget->windowTitle());
        check(&unwrapped, widget, "tool tip", widget->toolTip());
        check(&unwrapped, widget, "accessible name", widget->accessibleName());
        check(&unwrapped, widget, "accessible description", widget->accessibleDescription());
        if (auto *label = qobject_cast<const QLabel *>(widget))
            check(&unwrapped, widget, "text", label->text());
        if (auto *button = qobject_cast<const QAbstractButton *>(widget))
            check(&unwrapped, widget, "text", button->text());
        if (auto *box = qobject_cast<const QGroupBox *>(widget))
            check(&unwrapped, widget, "title", box->title());
        if (auto *edit = qobject_cast<const QLineEdit *>(widget))
            check(&unwrapped, widget, "placeholder", edit->placeholderText());
        if (auto *tabs = qobject_cast<const QTabWidget *>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                check(&unwrapped, widget, "tab", tabs->tabText(i));
        }
        if (auto *menu = qobject_cast<const QMenu *>(widget))
            check(&unwrapped, widget, "title", menu->title());
        // Every column heading of an attached model is checked.
        if (auto *view = qobject_cast<const QAbstractItemView *>(widget); view && view->model()) {
            for (int c = 0; c < view->model()->columnCount(); ++c)
                check(&unwrapped, widget, "heading", view->model()->headerData(c, Qt::Horizontal).toString());
        }
        // Each widget's actions, the items of every menu among them.
        checkActions(&unwrapped, widget);
    }
    return unwrapped;
}

void listUnwrapped(const QStringList &unwrapped)
{
    for (const QString &line : unwrapped)
        qWarning().noquote() << "not translatable:" << line;
}

DataSetSource systemSource()
{
    DataSetSource source = fixtures::source(QStringLiteral("AB1"), 4, 1);
    source.comments << QStringLiteral("A comment");
    // Three organisms named Organism 1 to 3, which kLaboratoryWords lists as the laboratory's.
    for (int o = 0; o < 3; ++o)
        fixtures::addOrganism(&source, QStringLiteral("Organism %1").arg(o + 1), {90, 10, 50, 1, 99});
    return source;
}

void writeFixture(const QString &dir, bool captions)
{
    // The captions section is written only when asked for; every test here asks for it.
    const QString ini = (captions ? fixtures::captionsSection() : QString())
                        + fixtures::plainSection(1, 1, QStringLiteral("&Strips"))
                        + fixtures::systemSection(2, 2, QStringLiteral("AB1 strip"), QStringLiteral("AB1"), 4, 1,
                                                  QStringLiteral("Alpha Beta One"));
    QVERIFY(fixtures::writeText(QDir(dir).filePath(QStringLiteral("crvle.ini")), ini.toUtf8()));
    QVERIFY(fixtures::writeDataFiles(dir, systemSource()));
}

// The texts of the status panels, the tool bar's name fields and the System
// menu's items are the configuration's, the data set's or the user's.
const QStringList kLaboratoryTexts = {QStringLiteral("SysTitlePanel"), QStringLiteral("SysIdPanel"),
                                      QStringLiteral("SaveTitlePanel"), QStringLiteral("AccDisplayLabel"),
                                      QStringLiteral("NameDisplayLabel")};

} // namespace

class TestTranslation : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function, so each starts with a fresh translator installed.
    void init()
    {
        m_translator = std::make_unique<PseudoTranslator>();
        QCoreApplication::installTranslator(m_translator.get());
    }
    void cleanup()
    {
        // Removed from the application before it is destroyed.
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }

    void everyTextOfTheWindowIsTranslatable();
    void everyDialogIsTranslatable();
    void messageBoxesAreTranslatable();
    void laboratoryTextsAreNeverTranslated();
    void languageChoice_data();
    void languageChoice();
    void argumentsForceALanguage_data();
    void argumentsForceALanguage();

private:
    std::unique_ptr<PseudoTranslator> m_translator;
};

void TestTranslation::everyTextOfTheWindowIsTranslatable()
{
    QTemporaryDir dir;
    writeFixture(dir.path(), true);
    ScriptedDialogs dialogs;
    TForm1 form(dir.path());
    // The walk takes in the menus and pop-up menus: they are the window's
    // children.
    const QStringList unwrapped = unwrappedTexts(&form, kLaboratoryTexts);
    listUnwrapped(unwrapped);
    QVERIFY2(unwrapped.isEmpty(), "texts shown untranslatable, listed above");
    // Building the window must not have popped up any dialog.
    QVERIFY(dialogs.shown.isEmpty());
}

void TestTranslation::everyDialogIsTranslatable()
{
    QStringList unwrapped;
    {
        TSortForm sort({QStringLiteral("Date"), QStringLiteral("Name")});
        // ComboBox1 holds the headings given by the caller, not texts of the dialog, so it is
        // excused.
        unwrapped << unwrappedTexts(&sort, {QStringLiteral("ComboBox1")});
    }
    {
        TExportForm exportForm;
        unwrapped << unwrappedTexts(&exportForm);
    }
    {
        FindArchiveForm find;
        unwrapped << unwrappedTexts(&find);
    }
    {
        // The About mode of the splash window.
        TSplash about(nullptr, false);
        unwrapped << unwrappedTexts(&about);
    }
    {
        HelpWindow help;
        // The pages' own texts are the help's, in its language.
        unwrapped << unwrappedTexts(&help, {QStringLiteral("HelpBrowser")});
    }
    listUnwrapped(unwrapped);
    QVERIFY2(unwrapped.isEmpty(), "texts shown untranslatable, listed above");
}

void TestTranslation::messageBoxesAreTranslatable()
{
    QTemporaryDir dir;
    writeFixture(dir.path(), true);
    ScriptedDialogs dialogs;
    TForm1 form(dir.path());
    // The record commands ask before they change the file; Delete and
    // Replace with no record chosen, Append answered No.
    const QStringList actions = {QStringLiteral("Append1"), QStringLiteral("Save1"), QStringLiteral("Sort1"),
                                 QStringLiteral("Delete1")};
    for (const QString &name : actions) {
        // Each action is found by object name; one that is missing is skipped.
        if (QAction *action = form.findChild<QAction *>(name))
            action->trigger();
    }
    // At least one dialog must have come up, or the loop below would check nothing.
    QVERIFY(!dialogs.shown.isEmpty());
    QStringList unwrapped;
    for (const ScriptedDialogs::Shown &shown : std::as_const(dialogs.shown)) {
        // Message boxes carry the program's name as their title.
        if (shown.title != QLatin1String("Corvale 2009") && !shown.title.contains(kOpen))
            unwrapped << QStringLiteral("title: ") + shown.title;
        if (!shown.text.contains(kOpen))
            unwrapped << QStringLiteral("text: ") + shown.text;
    }
    for (const UserDialogs::FileDialogOptions &options : std::as_const(dialogs.fileDialogs)) {
        // A file dialog is reported unless both its title and its filter carry the mark.
        if (!options.title.contains(kOpen) || !options.filter.contains(kOpen))
            unwrapped << QStringLiteral("file dialog: ") + options.title + QLatin1Char(' ') + options.filter;
    }
    listUnwrapped(unwrapped);
    QVERIFY2(unwrapped.isEmpty(), "texts shown untranslatable, listed above");
}

void TestTranslation::laboratoryTextsAreNeverTranslated()
{
    QTemporaryDir dir;
    writeFixture(dir.path(), true);
    ScriptedDialogs dialogs;
    TForm1 form(dir.path());
    const QStringList expected = {QStringLiteral("Lab Number"), QStringLiteral("Sample Type"), QStringLiteral("Ward"),
                                  QStringLiteral("Alpha Beta One")};
    QStringList shown;
    for (const QLabel *label : form.findChildren<QLabel *>())
        shown << label->text();
    // The texts must appear exactly, without the marks, so they never went through the translator.
    for (const QString &text : expected)
        QVERIFY2(shown.contains(text), qPrintable(text));
    QCOMPARE(form.findChild<QTabWidget *>()->tabText(1), QStringLiteral("Patient Details"));
    const QMenu *system = form.findChild<QMenu *>(QStringLiteral("System1"));
    QVERIFY(system);
    QStringList captions;
    // The items of the System menu's sub-menus, where the caption from crvle.ini belongs.
    for (const QMenu *menu : system->findChildren<QMenu *>())
        for (const QAction *action : menu->actions())
            captions << action->text();
    QVERIFY2(captions.contains(QStringLiteral("AB1 strip")), qPrintable(captions.join(QLatin1Char(','))));
}

void TestTranslation::languageChoice_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QString>("chosen");
    const QStringList german{QStringLiteral("de")};
    // Only de has a translation; anything else falls back to en.
    QTest::newRow("nothing set") << QStringList{} << "en";
    QTest::newRow("LANG German") << QStringList{"LANG=de_DE.UTF-8"} << "de";
    QTest::newRow("LANG German with modifier") << QStringList{"LANG=de_AT.ISO-8859-15@euro"} << "de";
    QTest::newRow("LANG English") << QStringList{"LANG=en_US.UTF-8"} << "en";
    QTest::newRow("C") << QStringList{"LANG=C"} << "en";
    // A C locale in LC_ALL outweighs LANGUAGE.
    QTest::newRow("C.UTF-8 wins over LANGUAGE") << QStringList{"LC_ALL=C.UTF-8", "LANGUAGE=de"} << "en";
    QTest::newRow("LC_MESSAGES before LANG") << QStringList{"LANG=en_GB.UTF-8", "LC_MESSAGES=de_CH.UTF-8"} << "de";
    // LC_ALL comes before LC_MESSAGES, which comes before LANG; only the language before the
    // underscore counts, whatever the codeset or modifier.
    QTest::newRow("LC_ALL before LC_MESSAGES")
        << QStringList{"LC_ALL=en_US.UTF-8", "LC_MESSAGES=de_DE.UTF-8"} << "en";
    // LANGUAGE is a colon list taken before the locale variables; entries without a translation
    // are skipped, and en first chooses en.
    QTest::newRow("LANGUAGE first") << QStringList{"LANG=en_US.UTF-8", "LANGUAGE=de:en"} << "de";
    QTest::newRow("LANGUAGE skips languages without translation")
        << QStringList{"LANG=de_DE.UTF-8", "LANGUAGE=fr:de"} << "de";
    QTest::newRow("LANGUAGE English first") << QStringList{"LANG=de_DE.UTF-8", "LANGUAGE=en:de"} << "en";
    QTest::newRow("no translation") << QStringList{"LANG=fr_FR.UTF-8"} << "en";
    QTest::newRow("nonsense") << QStringList{"LANG=../../etc/passwd"} << "en";
}

void TestTranslation::languageChoice()
{
    QFETCH(QStringList, variables);
    QFETCH(QString, chosen);
    QProcessEnvironment environment;
    for (const QString &variable : variables)
        environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    // The preference read from the environment is matched against the only available translation,
    // de.
    QCOMPARE(language::choose(language::fromEnvironment(environment), {QStringLiteral("de")}), chosen);
}

void TestTranslation::argumentsForceALanguage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("language");
    // Without --lang, or with --lang and no value, no language is forced and the result is empty.
    QTest::newRow("none") << QStringList{"corvale"} << QString();
    // The value may follow as its own argument or be joined with an equals sign.
    QTest::newRow("separate") << QStringList{"corvale", "--lang", "en"} << "en";
    QTest::newRow("joined") << QStringList{"corvale", "--lang=de"} << "de";
    QTest::newRow("missing value") << QStringList{"corvale", "--lang"} << QString();
}

void TestTranslation::argumentsForceALanguage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, language);
    QCOMPARE(language::fromArguments(arguments), language);
}

QTEST_MAIN(TestTranslation)
#include "tst_translation.moc"
