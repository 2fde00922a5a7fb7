#include "ui/details/notesfield.h"

#include "ui/report/notesfieldwrap.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QCoreApplication>
#include <QResizeEvent>
#include <QTextLayout>

namespace notesfield {

namespace {

// A memo on a page that has not been shown since it was last sized has not
// had its resizes yet, so its text is not wrapped at its width (a record
// recalled from the results page). Giving it those resizes now makes the
// lines counted the lines it will show. The text is laid out on the
// viewport's resize, which the memo's own resize sizes first.
void settleLayout(QPlainTextEdit *memo)
{
    for (int round = 0; round < 3; ++round) {
        bool sent = false;
        for (QWidget *widget : {static_cast<QWidget *>(memo), memo->viewport()}) {
            if (!widget->testAttribute(Qt::WA_PendingResizeEvent))
                continue;
            widget->ensurePolished();
            QResizeEvent event(widget->size(), QSize());
            widget->setAttribute(Qt::WA_PendingResizeEvent, false);
            QCoreApplication::sendEvent(widget, &event);
            sent = true;
        }
        if (!sent)
            return;
    }
}

} // namespace

QStringList displayedLines(QPlainTextEdit *memo, int limit)
{
    settleLayout(memo);
    QTextDocument *document = memo->document();
    auto *layout = qobject_cast<QPlainTextDocumentLayout *>(document->documentLayout());
    QStringList lines;
    for (QTextBlock block = document->begin(); block.isValid() && lines.size() < limit; block = block.next()) {
        if (layout)
            layout->ensureBlockLayout(block);
        appendShownLines(block, limit, &lines);
    }
    return lines;
}

} // namespace notesfield
