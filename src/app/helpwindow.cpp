#include "app/helpwindow.h"

#include "ui/shared/screenfit.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

void HelpWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitToScreen(this);
}

HelpWindow::HelpWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(tr("Corvale 2009 Help"));
    resize(640, 560);

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("HelpBrowser"));
    m_browser->setOpenExternalLinks(false);

    auto makeButton = [this](const QString &text, const QString &name) {
        auto *button = new QToolButton(this);
        button->setText(text);
        button->setObjectName(name);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        return button;
    };
    m_contents = makeButton(tr("&Contents"), QStringLiteral("ContentsButton"));
    m_index = makeButton(tr("&Index"), QStringLiteral("IndexButton"));
    QToolButton *back = makeButton(tr("< &Back"), QStringLiteral("BackButton"));
    QToolButton *forward = makeButton(tr("&Forward >"), QStringLiteral("ForwardButton"));
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QToolButton::setEnabled);
    connect(m_contents, &QToolButton::clicked, this,
            [this] { showPage(m_folder, QStringLiteral("crvleh"), QStringLiteral("hs10.htm")); });
    connect(m_index, &QToolButton::clicked, this,
            [this] { showPage(m_folder, QStringLiteral("crvleh"), QStringLiteral("index.htm")); });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_contents);
    buttons->addWidget(m_index);
    buttons->addSpacing(12);
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser);
}

void HelpWindow::showPage(const QString &helpFolder, const QString &helpName, const QString &page)
{
    m_folder = helpFolder;
    m_currentPage = page;
    const QString path = helpFolder.isEmpty() ? QString() : QDir(helpFolder).filePath(page);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        showMissing(helpName, page);
        return;
    }
    m_missing = false;
    m_browser->setSearchPaths({helpFolder});
    m_browser->setSource(QUrl::fromLocalFile(path));
}

void HelpWindow::showMissing(const QString &helpName, const QString &page)
{
    m_missing = true;
    m_browser->clear();
    m_browser->setHtml(
        tr("<h2>Help file not found</h2>"
           "<p>The help page <b>%1</b> of the help file <b>%2</b> could not be found.</p>"
           "<p>The help is looked for in the folder <code>help/%2</code> of the working "
           "folder and in the program's installation. Reinstalling the program restores "
           "it.</p>")
            .arg(page.toHtmlEscaped(), helpName.toHtmlEscaped()));
}
