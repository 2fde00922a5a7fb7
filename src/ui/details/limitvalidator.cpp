/*
 * Checks a line edit's text against an allowance, the larger of the typing limit and the length of
 * the text last put there by the program, so a long recalled text is kept whole.
 */
#include "ui/details/limitvalidator.h"

#include "engine/results/resultsrecord.h"

#include <QLineEdit>

#include <algorithm>

void LimitValidator::setLimit(int limit, int length)
{
    m_limit = limit;
    follow(length);
}

void LimitValidator::follow(int length)
{
    // Limit 10 with a field of 14 gives allowance 14.
    m_allowance = std::max(m_limit, length);
}

QValidator::State LimitValidator::validate(QString &input, int &) const
{
    input = withoutLineBreakers(input);
    return input.size() > m_allowance ? Invalid : Acceptable;
}

void setWholeText(QLineEdit *edit, const QString &text)
{
    if (auto *limiter = const_cast<LimitValidator *>(dynamic_cast<const LimitValidator *>(edit->validator())))
        limiter->follow(int(text.size()));
    edit->setText(text);
}
