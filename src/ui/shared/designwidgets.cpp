#include "ui/shared/designwidgets.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

QFrame *makePanel(QWidget *parent, const QString &name, const QRect &geometry, QFrame::Shadow shadow)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(shadow);
    panel->setLineWidth(1);
    panel->setGeometry(geometry);
    return panel;
}

QLabel *makeLabel(QWidget *parent, const QString &name, const QString &text, const QFont &font)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QString shownAsWritten(const QString &text)
{
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void nameInput(QWidget *input, const QString &caption)
{
    input->setAccessibleName(caption.trimmed());
    if (auto *combo = qobject_cast<QComboBox *>(input))
        combo->lineEdit()->setAccessibleName(caption.trimmed());
}
