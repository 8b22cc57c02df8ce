/*
 * Picks out ".lvk" documents by suffix alone, without looking whether they exist, and hands them
 * and quit requests to the controller. With no controller, documents are refused and a quit goes
 * straight through.
 */
#include "Lumi_VistaAppDelegate.h"

#include "LVVozudodivControl.h"

#include <QCoreApplication>
#include <QFileInfo>

Lumi_VistaAppDelegate::Lumi_VistaAppDelegate(LVVozudodivControl* control, QObject* parent)
    : QObject(parent), m_lvControl(control)
{
}

bool Lumi_VistaAppDelegate::openFile(const QString& path)
{
    if (!m_lvControl || QFileInfo(path).suffix().compare(QStringLiteral("lvk"), Qt::CaseInsensitive) != 0)
        return false;
    m_lvControl->OpenRecentForPath(path);
    return true;
}

void Lumi_VistaAppDelegate::requestQuit()
{
    if (!m_lvControl || m_lvControl->dockColoseMenuClick())
        QCoreApplication::quit();
}

QString Lumi_VistaAppDelegate::firstLaunchDocument(const QStringList& arguments)
{
    for (int i = 1; i < arguments.size(); ++i) {
        // A relative argument is resolved against the current working directory: "a.LVK" under
        // /tmp gives "/tmp/a.LVK".
        const QFileInfo info(arguments[i]);
        if (info.suffix().compare(QStringLiteral("lvk"), Qt::CaseInsensitive) == 0)
            return info.absoluteFilePath();
    }
    return QString();
}
