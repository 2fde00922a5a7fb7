#include "ui/report/notesfieldwrap.h"

#include "ui/shared/designfonts.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

namespace notesfield {

QFont font()
{
    return pointFont(QStringLiteral("Arial"), 10);
}

QStringList wrap(const QStringList &paragraphs, int limit)
{
    // Each block is laid out on its own at the field's width, as a plain
    // text field lays out its document.
    const QFont fieldFont = font();
    QTextDocument document;
    document.setDefaultFont(fieldFont);
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setPlainText(paragraphs.join(QLatin1Char('\n')));

    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid() && lines.size() < limit; block = block.next()) {
        QTextLayout *layout = block.layout();
        layout->setTextOption(option);
        // A document with no layout of its own gives its blocks' layouts
        // the application's font, not its default one.
        layout->setFont(fieldFont);
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(WrapWidth);
        }
        layout->endLayout();

        appendShownLines(block, limit, &lines);
    }
    return lines;
}

void appendShownLines(const QTextBlock &block, int limit, QStringList *lines)
{
    const QTextLayout *layout = block.layout();
    const QString text = block.text();
    if (layout->lineCount() == 0) {
        *lines << text;
        return;
    }
    for (int i = 0; i < layout->lineCount() && lines->size() < limit; ++i) {
        const QTextLine line = layout->lineAt(i);
        QString piece = text.mid(line.textStart(), line.textLength());
        if (piece.endsWith(QChar::LineSeparator))
            piece.chop(1);
        *lines << piece;
    }
}

} // namespace notesfield
