/*
 * Tests UTF-16 units against 0 to 9, so other scripts' digits fail.
 */
#include "LVSmallControls.h"

QValidator::State LVNumberFormatter::validate(QString& input, int&) const
{
    for (const QChar c : input)
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return Invalid;
    return Acceptable;
}
