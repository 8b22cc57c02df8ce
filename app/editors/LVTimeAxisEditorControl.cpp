#include "LVTimeAxisEditorControl.h"

#include <QWidget>

LVTimeAxisEditorControl::LVTimeAxisEditorControl(ILVMainControl* mainControl, QObject* parent)
    : QObject(parent), m_mainControl(mainControl), m_view(new QWidget)
{
}

LVTimeAxisEditorControl::~LVTimeAxisEditorControl()
{
    delete m_view.data();
}

QWidget* LVTimeAxisEditorControl::m_viewTimeAxisEditor() const
{
    return m_view;
}
