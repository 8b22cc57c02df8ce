#include "LVExportVideoCtrl.h"

#include <OVUI/OVMainThread.h>
#include <OVUI/OVSheet.h>

#include <QDialog>

LVExportVideoCtrl::LVExportVideoCtrl(CLVSlideshowManager* project, QObject* parent)
    : QObject(parent), m_project(project)
{
}

LVExportVideoCtrl::~LVExportVideoCtrl()
{
    delete m_sheet.data();
}

void LVExportVideoCtrl::showWindow(QWidget* window)
{
    if (!m_sheet) {
        m_sheet = new QDialog(window);
        m_sheet->setObjectName(QStringLiteral("LVExportVideoSheet"));
        m_sheet->resize(480, 320);
    }
    OVBeginSheet(m_sheet, [this](int) { performAction(); });
}

void LVExportVideoCtrl::performAction()
{
    OVPerformOnMainThread(this, [this] {
        if (m_target && m_action)
            m_action(this);
    });
}
