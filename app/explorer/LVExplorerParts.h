#pragma once
// What the explorer controller's sources share: its texts, the categories'
// states as the commands read them, the small tool buttons and the panel's
// measures. Private to LVExplorerControl's sources.
#include "CLVResourceCategory.h"
#include "LVFocusRing.h"
#include "LVNamedImage.h"
#include "OVTreeListControl.h"

#include "OVCoreLib/COVLocalizedStrings.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <QStringList>

namespace LVExplorerParts {

inline QString tr8(const char* key)
{
    return QString::fromUtf8(OVLocalizedString(key));
}

inline QColor rgb(int r, int g, int b)
{
    return QColor(r, g, b);
}

inline bool canTakeResources(const CLVResourceCategory* category)
{
    return category && (category->getState() == LV_STATE_FIXED || category->getState() == LV_STATE_USER);
}

inline bool readOnly(const CLVResourceCategory* category)
{
    return category && (category->getState() == LV_STATE_TEMPORARY || category->getState() == LV_STATE_HIDDEN);
}

// The accessible name is the command's menu word without its ellipsis.
inline QString menuWord(const char* key)
{
    QString word = tr8(key);
    word.remove(QChar(0x2026));
    return word.remove(QStringLiteral("...")).trimmed();
}

inline void nameControl(QWidget* control, const char* objectName, const QString& accessibleName)
{
    control->setObjectName(QString::fromLatin1(objectName));
    control->setAccessibleName(accessibleName);
}

inline QPushButton* toolButton(QWidget* parent, const char* image)
{
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setIcon(QIcon(QPixmap::fromImage(LVNamedImage(QString::fromLatin1(image)))));
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(26, 22);
    // A Tab stop (recording, adding and zooming have no other key in this
    // window); flat on the dark bar, it shows the shared ring round it.
    button->setFocusPolicy(Qt::TabFocus);
    LVShowFocusRing(button, button);
    return button;
}

// "*.jpg *.JPG ..." so the filter matches both letter cases.
inline QString patterns(const QStringList& extensions)
{
    QStringList out;
    for (const QString& e : extensions)
        out << QStringLiteral("*.") + e.toLower() << QStringLiteral("*.") + e.toUpper();
    return out.join(u' ');
}

constexpr int kToolBarHeight = 30;
constexpr int kSplitHandleHeight = 5;
// The tree's share of the panel above the tool bar: the list gets two rows of
// thumbnails at the default window size; the tree then shows the user's
// categories and scrolls to the rest.
constexpr double kDefaultTreeShare = 0.25;
// The tree's first three groups (photo albums, playlists, effects) stand
// whole, collapsed as they open, with their gaps.
constexpr int kMinTreeHeight =
    int(3 * OVTreeListLayout::kParentHeight + 4 * OVTreeListLayout::kParentGap + 0.5);
constexpr int kMinListHeight = 120;
constexpr int kSliderStart = 9;

} // namespace LVExplorerParts
