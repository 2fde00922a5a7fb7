#pragma once

#include <QDir>
#include <QWidget>

class QTextBrowser;
class QToolButton;

// The program's help window: HTML pages shown in a browser with Contents,
// Index, Back and Forward buttons. A page that cannot be found is reported
// inside the window itself.
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);

    // Shows `page` of the help folder `helpFolder`; an empty folder means
    // the help file was not found anywhere.
    void showPage(const QString &helpFolder, const QString &helpName, const QString &page);

    QTextBrowser *browser() const { return m_browser; }
    QString currentPage() const { return m_currentPage; }
    bool showsMissingFile() const { return m_missing; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showMissing(const QString &helpName, const QString &page);

    QTextBrowser *m_browser;
    QToolButton *m_contents;
    QToolButton *m_index;
    QString m_folder;
    QString m_currentPage;
    bool m_missing = false;
};
