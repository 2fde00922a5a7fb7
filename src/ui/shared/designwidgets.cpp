#include "ui/shared/designwidgets.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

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
    const QString name = caption.trimmed();
    input->setAccessibleName(name);
    if (auto *combo = qobject_cast<QComboBox *>(input)) {
        combo->lineEdit()->setAccessibleName(name);
        combo->view()->setAccessibleName(QCoreApplication::translate("designwidgets", "%1 list").arg(name));
    }
    // A scroll area's viewport and the holders of its scroll bars are parts
    // a screen reader walks through too.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(input)) {
        area->viewport()->setAccessibleName(name);
        for (QWidget *part : area->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^qt_scrollarea_[hv]container$")),
                                                           Qt::FindDirectChildrenOnly))
            part->setAccessibleName(name);
    }
}
