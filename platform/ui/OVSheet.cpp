#include "OVUI/OVSheet.h"

#include "OVUI/OVContrast.h"

#include <OVCoreLib/COVLocalizedStrings.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// The style's focus outline is the one line a default button wears anyway,
// and the view kit's ring lives above this layer: a focused alert button
// draws its own ring, two pixels wide just inside its frame, on the face.
class AlertButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPushButton::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter p(this);
        p.setPen(QPen(OVAlertFocusColour(palette()), 2));
        p.drawRect(QRectF(rect()).adjusted(2, 2, -2, -2));
    }
};

QMessageBox* makeAlert(QWidget* parent, const QString& title, const QString& message, const QStringList& buttons,
                       int escapeIndex)
{
    auto* box = new QMessageBox(parent);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(title);
    box->setText(message);
    box->setTextFormat(Qt::PlainText);
    const QStringList labels = buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : buttons;
    QList<QPushButton*> added;
    for (int i = 0; i < labels.size(); ++i) {
        auto* b = new AlertButton(labels[i]);
        box->addButton(b, i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        b->setProperty("ovIndex", i);
        added.append(b);
        if (i == 0)
            box->setDefaultButton(b);
    }
    // With more than one reject button Qt finds no escape button of its own,
    // and Escape would do nothing: name it.
    const int escape = (escapeIndex >= 0 && escapeIndex < labels.size()) ? escapeIndex : labels.size() - 1;
    box->setEscapeButton(added.at(escape));
    return box;
}

// A closed sheet hands the keyboard back to the window it was over. Without
// this the keyboard goes nowhere until the user clicks that window's frame
// (no window manager, or one that does not refocus transients).
void returnKeyboard(const QDialog* sheet)
{
    QWidget* parent = sheet->parentWidget();
    QWidget* window = parent ? parent->window() : nullptr;
    if (window && window->isVisible() && !window->isActiveWindow())
        window->activateWindow();
}

int chosenIndex(const QMessageBox* box)
{
    const QAbstractButton* b = box->clickedButton();
    return b ? b->property("ovIndex").toInt() : -1;
}

// Alerts begun and not yet answered, oldest first. Two window-modal alerts
// over one window block each other and neither takes a key, so the alerts
// over a window and its sheets are shown one at a time, in the order begun.
QList<QPointer<QMessageBox>>& pendingAlerts()
{
    static QList<QPointer<QMessageBox>> pending;
    return pending;
}

// The outermost window above w: a window, its sheets and their alerts share it.
const QWidget* rootWindow(const QWidget* w)
{
    const QWidget* root = w ? w->window() : nullptr;
    while (root && root->parentWidget())
        root = root->parentWidget()->window();
    return root;
}

QMessageBox* firstPendingOver(const QWidget* root)
{
    for (const QPointer<QMessageBox>& box : pendingAlerts())
        if (box && rootWindow(box->parentWidget()) == root)
            return box;
    return nullptr;
}

// The shown alert has the keys and its default button the focus, whatever
// the window manager does with a window that maps over an active one.
void showAlert(QMessageBox* box)
{
    box->open();
    box->activateWindow();
    if (QPushButton* button = box->defaultButton())
        button->setFocus(Qt::ActiveWindowFocusReason);
}

// Shows the oldest waiting alert of every window that shows none.
void showWaitingAlerts()
{
    QList<QPointer<QMessageBox>>& pending = pendingAlerts();
    pending.removeAll(QPointer<QMessageBox>());
    QList<const QWidget*> roots;
    for (const QPointer<QMessageBox>& box : QList<QPointer<QMessageBox>>(pending)) {
        if (!box)
            continue;
        const QWidget* root = rootWindow(box->parentWidget());
        if (roots.contains(root))
            continue;
        roots << root;
        if (!box->isVisible())
            showAlert(box);
    }
}

} // namespace

bool OVAlertPending(const QMessageBox* box)
{
    return box && pendingAlerts().contains(const_cast<QMessageBox*>(box));
}

QMessageBox* OVBeginAlertSheet(QWidget* window, const QString& title, const QString& message,
                               const QStringList& buttons, OVSheetCompletion done, int escapeIndex)
{
    QMessageBox* box = makeAlert(window, title, message, buttons, escapeIndex);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(box, &QMessageBox::finished, box, [box, done](int) {
        pendingAlerts().removeAll(box);
        // The next alert over the same window takes the keyboard instead.
        if (!firstPendingOver(rootWindow(box->parentWidget())))
            returnKeyboard(box);
        if (done)
            done(chosenIndex(box));
        showWaitingAlerts();
    });
    // An alert that goes with its window unanswered lets the next one show.
    QObject::connect(box, &QObject::destroyed, qApp, [] { QTimer::singleShot(0, qApp, showWaitingAlerts); });
    pendingAlerts().append(box);
    showWaitingAlerts();
    return box;
}

int OVRunAlert(QWidget* parent, const QString& title, const QString& message, const QStringList& buttons,
               int escapeIndex)
{
    QMessageBox* box = makeAlert(parent, title, message, buttons, escapeIndex);
    box->exec();
    const int index = chosenIndex(box);
    delete box;
    return index;
}

QColor OVAlertFocusColour(const QPalette& palette)
{
    const QColor ring = palette.color(QPalette::Highlight);
    for (QPalette::ColorRole back : {QPalette::Button, QPalette::Window})
        if (contrastRatio(ring, palette.color(back)) < 3.5)
            return palette.color(QPalette::ButtonText);
    return ring;
}

int OVSaveQuestionCode(int buttonIndex)
{
    switch (buttonIndex) {
    case 0:
        return 1;
    case 1:
        return 0;
    default:
        return -1;
    }
}

QMessageBox* OVBeginSaveQuestionSheet(QWidget* window, const QString& message, std::function<void(int code)> done)
{
    const auto text = [](const char* key) { return QString::fromUtf8(OVLocalizedString(key)); };
    return OVBeginAlertSheet(window, text("LV_C_WARNING"), message,
                             {text("LV_C_SAVE"), text("LV_C_NOSAVE"), text("LV_C_CANCEL")},
                             [done](int index) {
                                 if (done)
                                     done(OVSaveQuestionCode(index));
                             },
                             2);
}

void OVBeginSheet(QDialog* dialog, std::function<void(int result)> done)
{
    if (!dialog)
        return;
    dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    // One completion per opening: the connection removes itself.
    auto conn = std::make_shared<QMetaObject::Connection>();
    *conn = QObject::connect(dialog, &QDialog::finished, dialog, [conn, dialog, done](int result) {
        QObject::disconnect(*conn);
        returnKeyboard(dialog);
        if (done)
            done(result);
    });
    dialog->open();
}
