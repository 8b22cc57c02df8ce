#include "OVUI/OVSheet.h"

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox* makeAlert(QWidget* parent, const QString& title, const QString& message, const QStringList& buttons)
{
    auto* box = new QMessageBox(parent);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(title);
    box->setText(message);
    box->setTextFormat(Qt::PlainText);
    const QStringList labels = buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : buttons;
    for (int i = 0; i < labels.size(); ++i) {
        QPushButton* b = box->addButton(labels[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        b->setProperty("ovIndex", i);
        if (i == 0)
            box->setDefaultButton(b);
    }
    return box;
}

int chosenIndex(const QMessageBox* box)
{
    const QAbstractButton* b = box->clickedButton();
    return b ? b->property("ovIndex").toInt() : -1;
}

} // namespace

QMessageBox* OVBeginAlertSheet(QWidget* window, const QString& title, const QString& message,
                               const QStringList& buttons, OVSheetCompletion done)
{
    QMessageBox* box = makeAlert(window, title, message, buttons);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(box, &QMessageBox::finished, box, [box, done](int) {
        if (done)
            done(chosenIndex(box));
    });
    box->open();
    return box;
}

int OVRunAlert(QWidget* parent, const QString& title, const QString& message, const QStringList& buttons)
{
    QMessageBox* box = makeAlert(parent, title, message, buttons);
    box->exec();
    const int index = chosenIndex(box);
    delete box;
    return index;
}

void OVBeginSheet(QDialog* dialog, std::function<void(int result)> done)
{
    if (!dialog)
        return;
    dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    if (done) {
        // One completion per opening: the connection removes itself.
        auto conn = std::make_shared<QMetaObject::Connection>();
        *conn = QObject::connect(dialog, &QDialog::finished, dialog, [conn, done](int result) {
            QObject::disconnect(*conn);
            done(result);
        });
    }
    dialog->open();
}
