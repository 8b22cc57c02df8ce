#include "LVExplorerControl.h"

#include <QWidget>

LVExplorerControl::LVExplorerControl(ILVMainControl* mainControl, QObject* parent)
    : QObject(parent), m_mainControl(mainControl), m_view(new QWidget)
{
}

LVExplorerControl::~LVExplorerControl()
{
    delete m_view.data();
}

QWidget* LVExplorerControl::m_viewExplorer() const
{
    return m_view;
}
