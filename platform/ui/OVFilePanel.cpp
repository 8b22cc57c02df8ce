/*
 * Asks for one file to open or save and hands its path to a completion. A runner set beforehand
 * takes over the whole request; otherwise a Qt dialog is shown as a sheet and the call returns
 * before the user has answered.
 */
#include "OVUI/OVFilePanel.h"
#include "OVUI/OVSheet.h"

#include <QFileDialog>

namespace {

OVFilePanelRunner& runner()
{
    static OVFilePanelRunner r;
    return r;
}

void runDialog(QWidget* window, const OVFilePanelOptions& options, OVFilePanelDone done)
{
    auto* dialog = new QFileDialog(window, options.title, options.directory);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setNameFilter(OVFilePanelFilter(options.extension));
    if (options.save) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setDefaultSuffix(options.extension);
        if (!options.fileName.isEmpty())
            dialog->selectFile(options.fileName);
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    // The completion runs on cancel as well, with an empty path. The dialog is still alive here,
    // as its deletion on close is deferred.
    OVBeginSheet(dialog, [dialog, done](int result) {
        const QStringList files = dialog->selectedFiles();
        const QString path = (result == QDialog::Accepted && !files.isEmpty()) ? files.first() : QString();
        if (done)
            done(path);
    });
}

} // namespace

QString OVFilePanelFilter(const QString& extension)
{
    // Both cases are listed for case-sensitive matching: mpg gives "*.mpg *.MPG".
    return QStringLiteral("*.%1 *.%2").arg(extension.toLower(), extension.toUpper());
}

void OVBeginFilePanel(QWidget* window, const OVFilePanelOptions& options, OVFilePanelDone done)
{
    if (runner())
        runner()(window, options, std::move(done));
    else
        runDialog(window, options, std::move(done));
}

void OVSetFilePanelRunner(OVFilePanelRunner r)
{
    // An empty runner brings the Qt dialog back.
    runner() = std::move(r);
}
