#include "LVApplicationMain.h"

#include "LVMainLayout.h"
#include "LVTestHooks.h"
#include "LVVozudodivControl.h"
#include "Lumi_VistaAppDelegate.h"

#include <RADavederuz/COVPlayerControlFactory.h>
#include "Journa.h"
#include "OVFormatContext.h"

#include <OVCoreLib/COVFileManager.h>
#include <OVVideoConverter/OVVideoConverter.h>

#include <QApplication>

int LVRunApplication(const QStringList& arguments, LVShellFactory* factory)
{
    // Closing a sheet or the start-up window never ends the run: the main
    // window's accepted close does.
    QApplication::setQuitOnLastWindowClosed(false);
    auto* control = new LVVozudodivControl(factory);
    Lumi_VistaAppDelegate delegate(control);
    control->awakeFromNib();
    LVInstallTestHooks(control, &delegate);
    // Before the queued performAwake, so a launch document skips the
    // start-up window.
    const QString document = Lumi_VistaAppDelegate::firstLaunchDocument(arguments);
    if (!document.isEmpty())
        delegate.openFile(document);
    const int result = QApplication::exec();
    delete control;
    return result;
}

int LVApplicationMain(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vozuvad Zidorazi"));
    QCoreApplication::setApplicationName(QStringLiteral("Zidorazi"));

    char support[1024] = {};
    COVFileManager::GetApplicationSupportPath(support, sizeof support);
    const QByteArray logFolder = LVMainLayout::logFolderPath(QString::fromUtf8(support)).toUtf8();
    COVFileManager::CreateDirectroy(logFolder.constData());
    OVInitializeLogA(logFolder.constData());
    OVInitializeConverter();
    OVInitializePlayer();
    OVInitFormatContext();

    const int result = LVRunApplication(QCoreApplication::arguments());

    OVDeinitFormatContext();
    OVDeinitializePlayer();
    OVDeinitializeConverter();
    OVDeInitializeLog();
    return result;
}
