#include "TextContrast.h"

#include "OVTimeEditView.h"

#include <LVContrast.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QToolButton>

#include <algorithm>
#include <vector>

namespace journey {

namespace {

// Anti-aliased edges reach the text's colour only in the middle of strokes
// (small digits and a slanted letter such as "X" hardly anywhere): the text's
// colour is its strongest pixel. The areas hold nothing but the text.
constexpr double kInk = 1.25;

QRect textAreaOf(QWidget* w)
{
    QStyle* style = w->style();
    if (auto* box = qobject_cast<QComboBox*>(w)) {
        QStyleOptionComboBox opt;
        opt.initFrom(box);
        opt.editable = box->isEditable();
        return style->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
    }
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(w);
        return style->subElementRect(qobject_cast<QCheckBox*>(w) ? QStyle::SE_CheckBoxContents
                                                                 : QStyle::SE_RadioButtonContents,
                                     &opt, w);
    }
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->contentsRect();
    if (dynamic_cast<OVTimeEditViewItem*>(w))
        return w->rect();
    // Buttons and fields: inside their frame, where only the text is.
    return w->rect().adjusted(4, 3, -4, -3);
}

QString textOf(QWidget* w)
{
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->pixmap().isNull() ? label->text() : QString();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        auto* tool = qobject_cast<QToolButton*>(w);
        return tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull() ? QString()
                                                                                                   : button->text();
    }
    if (auto* field = qobject_cast<QLineEdit*>(w))
        return field->echoMode() == QLineEdit::Normal ? field->text() : QString();
    if (auto* box = qobject_cast<QComboBox*>(w))
        return box->currentText();
    if (dynamic_cast<OVTimeEditViewItem*>(w))
        return QStringLiteral("time group");
    return QString();
}

} // namespace

TextContrast measureTextContrast(const QImage& image, const QRect& area)
{
    TextContrast m;
    const QRect r = area & image.rect();
    if (r.isEmpty())
        return m;
    QHash<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb back = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            back = it.key();
        }
    m.back = QColor(back);
    std::vector<std::pair<double, QRgb>> ink;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double ratio = contrastRatio(QColor(it.key()), m.back);
        if (ratio >= kInk)
            for (int i = 0; i < it.value(); ++i)
                ink.emplace_back(ratio, it.key());
    }
    m.inkPixels = static_cast<int>(ink.size());
    m.text = m.back;
    if (ink.empty())
        return m;
    const auto strongest = std::max_element(ink.begin(), ink.end(),
                                            [](const auto& a, const auto& b) { return a.first < b.first; });
    m.ratio = strongest->first;
    m.text = QColor(strongest->second);
    return m;
}

QList<TextControl> textControlsOf(QWidget* window)
{
    QList<TextControl> controls;
    const QList<QWidget*> all = window->findChildren<QWidget*>();
    for (QWidget* w : all) {
        if (!w->isVisible() || w->window() != window)
            continue;
        const QString text = textOf(w).trimmed();
        if (text.isEmpty())
            continue;
        const QRect visible = w->visibleRegion().boundingRect();
        const QRect area = textAreaOf(w) & visible;
        if (area.width() < 4 || area.height() < 4)
            continue;
        TextControl c;
        c.what = QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
        c.objectName = w->objectName();
        c.text = text.left(60);
        c.area = QRect(w->mapTo(window, area.topLeft()), area.size());
        c.enabled = w->isEnabled();
        controls << c;
    }
    return controls;
}

} // namespace journey
