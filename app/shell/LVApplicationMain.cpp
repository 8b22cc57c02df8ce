#include "LVApplicationMain.h"

#include "LVLeftovers.h"
#include "LVMainLayout.h"
#include "LVModelWorkers.h"
#include "LVProjectManagerControl.h"
#include "LVSingleInstance.h"
#include "LVTestHooks.h"
#include "LVVozudodivControl.h"
#include "Lumi_VistaAppDelegate.h"

#include <RADavederuz/COVPlayerControlFactory.h>
#include "Journa.h"
#include "OVFormatContext.h"

#include <OVCoreLib/COVFileManager.h>
#include <OVCoreLib/COVObject.h>
#include <OVVideoConverter/OVVideoConverter.h>

#include <LVButtonKeys.h>
#include <LVContrast.h>

#include <QApplication>
#include <QPalette>
#include <QSessionManager>

#include <csignal>
#include <cstdio>

namespace {

// An ending instance is gone within two seconds of its quit; more on a
// loaded machine.
constexpr int kEndingInstanceWaitMs = 10000;

} // namespace

int LVRunApplication(const QStringList& arguments, LVShellFactory* factory, LVSingleInstance* instance)
{
    // Closing a sheet or the start-up window never ends the run: the main
    // window's accepted close does.
    QApplication::setQuitOnLastWindowClosed(false);
    // Selected text (a field's, a list's) reads on the selection: the style's
    // blue darkens, hue kept, until its light text reads, with the margin
    // that small text in cells needs.
    QPalette palette = QApplication::palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Highlight,
                         readableOn(palette.color(group, QPalette::Highlight),
                                    palette.color(group, QPalette::HighlightedText), kItemTextContrast));
    QApplication::setPalette(palette);
    LVReturnPressesFocusedButton();
    auto* control = new LVVozudodivControl(factory);
    Lumi_VistaAppDelegate delegate(control);
    control->awakeFromNib();
    LVInstallTestHooks(control, &delegate);
    if (instance) {
        QObject::connect(instance, &LVSingleInstance::requested, control,
                         [control](const QString& path) { control->requestDocument(path); });
        if (LVProjectManagerControl* window = control->projectManager())
            QObject::connect(window, &LVProjectManagerControl::quitChosen, instance, &LVSingleInstance::stopTaking);
    }
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, control, [control](QSessionManager& session) {
        if (control->commitDataRequest(session.allowsInteraction()))
            session.cancel();
        session.release();
    });
    // Before the queued performAwake, so a launch document skips the
    // start-up window.
    const QString document = Lumi_VistaAppDelegate::firstLaunchDocument(arguments);
    if (!document.isEmpty())
        delegate.openFile(document);
    const int result = QApplication::exec();
    delete control;
    // Nothing asks for pictures any more: the workers end before the codecs
    // and the application object go.
    LVStopModelWorkers();
    return result;
}

namespace {

// A limit on file size (ulimit -f) would end the program at the first write
// past it; ignored, that write fails with EFBIG and its writer says so, as
// for a full disk. Programs started from here inherit the same.
void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace

int LVApplicationMain(int argc, char** argv)
{
    ignoreFileSizeSignal();
    QApplication app(argc, argv);
    return LVApplicationRun(QCoreApplication::arguments());
}

int LVApplicationRun(const QStringList& arguments)
{
    ignoreFileSizeSignal();
    QCoreApplication::setOrganizationName(QStringLiteral("Vozuvad Zidorazi"));
    QCoreApplication::setApplicationName(QStringLiteral("Zidorazi"));

    // One instance per user: a later start hands its document over and ends.
    // One that is ending answers no more and ends within seconds: the start
    // waits for it and runs.
    LVSingleInstance instance;
    if (!instance.elect()) {
        if (instance.forward(LVSingleInstance::messageForArguments(arguments)))
            return 0;
        if (!instance.elect(kEndingInstanceWaitMs)) {
            std::fprintf(stderr, "Zidorazi is already running but does not answer.\n");
            return 1;
        }
    }

    char support[1024] = {};
    COVFileManager::GetApplicationSupportPath(support, sizeof support);
    const QByteArray logFolder = LVMainLayout::logFolderPath(QString::fromUtf8(support)).toUtf8();
    COVFileManager::CreateDirectroy(logFolder.constData());
    OVInitializeLogA(logFolder.constData());
    if (const int removed = LVRemoveLeftoversAtStart())
        COVObject::LogMessage(OV_LOG_INFO, "Removed %d leftovers of earlier runs that were killed", removed);
    OVInitializeConverter();
    OVInitializePlayer();
    OVInitFormatContext();

    const int result = LVRunApplication(arguments, nullptr, &instance);

    OVDeinitFormatContext();
    OVDeinitializePlayer();
    OVDeinitializeConverter();
    OVDeInitializeLog();
    return result;
}
