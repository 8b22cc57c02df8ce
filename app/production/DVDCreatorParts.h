#pragma once
// What the DVD wizard's sources share: its texts, the names its controls
// carry, its page sizes and the capacities of the two disc types. Private to
// DVDCreatorControl's sources.
#include "CLVSlideshowManager.h"
#include "LVResourceSupport.h"

#include <OVCoreLib/COVLocalizedStrings.h>

#include <QSize>
#include <QString>

#include <optional>
#include <string>

namespace DVDCreatorParts {

inline QString text(const char* key)
{
    return QString::fromUtf8(OVLocalizedString(key));
}

// What a screen reader says for a control: its visible text or its label's,
// without the label's colon or a trailing ellipsis.
inline QString spoken(const char* key)
{
    QString s = text(key).remove(QLatin1Char('&')).trimmed();
    while (s.endsWith(QLatin1Char(':')) || s.endsWith(QChar(0x2026)) || s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s.trimmed();
}

template <class W>
W* named(W* widget, const char* objectName, const QString& accessibleName)
{
    widget->setObjectName(QString::fromLatin1(objectName));
    widget->setAccessibleName(accessibleName);
    return widget;
}

constexpr double k47Max = 4697620480.0, k47Warning = 2818572288.0, k47Critical = 3758096384.0;
constexpr double k85Max = 8912896000.0, k85Warning = 5347737600.0, k85Critical = 7130316800.0;
constexpr int kMaxTitles = 99;

inline const QSize kPageSize[3] = {{1023, 568}, {634, 429}, {511, 311}};
constexpr int kCompleteWidth = 96, kCompleteGap = 7;

// A failure's message with its reason below, as the system gives it
// ("File too large" becomes "File too large.").
inline QString withReason(const QString& message, const std::string& reason)
{
    QString why = QString::fromStdString(reason).trimmed();
    if (why.isEmpty())
        return message;
    if (!why.endsWith(QLatin1Char('.')))
        why += QLatin1Char('.');
    return message + QStringLiteral("\n\n") + why;
}

inline QString defaultFolder(const char* key)
{
    if (std::optional<std::string> v = LVUserDefaultCopyValue(key, nullptr); v && !v->empty())
        return QString::fromStdString(*v);
    return QString::fromUtf8(CLVSlideshowManager::getAppOutPutDirectory());
}

} // namespace DVDCreatorParts
