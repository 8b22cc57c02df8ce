#include "DVDCreatorControl.h"

#include <OVUI/OVMainThread.h>
#include <OVUI/OVSheet.h>

#include <QDialog>

DVDCreatorControl::DVDCreatorControl(CLVSlideshowManager* project, QObject* parent)
    : QObject(parent), m_project(project)
{
}

DVDCreatorControl::~DVDCreatorControl()
{
    delete m_sheet.data();
}

void DVDCreatorControl::loadDVDCreatorView(CLVSlideshowManager* project, QWidget* window)
{
    m_project = project;
    if (!m_sheet) {
        m_sheet = new QDialog(window);
        m_sheet->setObjectName(QStringLiteral("DVDCreatorSheet"));
        m_sheet->resize(640, 480);
    }
    OVBeginSheet(m_sheet, [this](int) { performAction(); });
}

void DVDCreatorControl::performAction()
{
    OVPerformOnMainThread(this, [this] {
        if (m_target && m_action)
            m_action(this);
    });
}
