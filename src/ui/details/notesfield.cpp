#include "notesfield.h"

#include "shared/designfonts.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

namespace notesfield {

QStringList wrap(const QStringList &paragraphs, int limit)
{
    QPlainTextEdit memo;
    memo.setAttribute(Qt::WA_DontShowOnScreen);
    memo.setFont(pointFont(QStringLiteral("Arial"), 10));
    memo.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo.resize(DesignWidth, DesignHeight);
    // Shown off screen, the field gets its resizes and lays the text out
    // at its own width, as on the details page.
    memo.show();
    memo.setPlainText(paragraphs.join(QLatin1Char('\n')));

    QTextDocument *document = memo.document();
    auto *layout = qobject_cast<QPlainTextDocumentLayout *>(document->documentLayout());
    QStringList lines;
    for (QTextBlock block = document->begin(); block.isValid() && lines.size() < limit; block = block.next()) {
        if (layout)
            layout->ensureBlockLayout(block);
        const QTextLayout *textLayout = block.layout();
        const QString text = block.text();
        if (textLayout->lineCount() == 0) {
            lines << text;
            continue;
        }
        for (int i = 0; i < textLayout->lineCount() && lines.size() < limit; ++i) {
            const QTextLine line = textLayout->lineAt(i);
            lines << text.mid(line.textStart(), line.textLength());
        }
    }
    return lines;
}

} // namespace notesfield
