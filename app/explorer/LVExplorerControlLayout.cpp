// The bar between the category tree and the thumbnail list: how the panel shares its height, kept for the next start, and the tree kept with its first categories in sight.
#include "LVExplorerControl.h"
#include "LVExplorerParts.h"

#include "CLVSlideshowManager.h"
#include "ILVMainControl.h"
#include "ILVPreview.h"
#include "LVNamedImage.h"
#include "LVResourceSupport.h"
#include "LVView.h"
#include "OVSoundCaptureControl.h"
#include "OVImageListView.h"
#include "OVTreeListControl.h"
#include "OVTreeListItemControl.h"

#include "OVCoreLib/COVFileManager.h"
#include "OVCoreLib/COVLocalizedStrings.h"

#include <OVUI/OVDragResourceData.h>
#include <OVUI/OVMainThread.h>
#include <OVUI/OVSheet.h>

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>

#include "OVCoreLib/OVSettingsWrite.h"
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <cstring>

using namespace LVExplorerParts;

void LVExplorerControl::layoutPanel()
{
    if (!m_panel)
        return;
    const int w = m_panel->width(), h = m_panel->height();
    const int treeHeight = treeHeightFor(h);
    m_viewList->setGeometry(0, 0, w, treeHeight);
    if (m_treeListControl)
        m_treeListControl->getTreeListView()->setGeometry(m_viewList->geometry());
    m_splitHandle->setGeometry(0, treeHeight, w, kSplitHandleHeight);
    m_splitHandle->raise();
    const int listTop = treeHeight + kSplitHandleHeight;
    const QRect list(0, listTop, w, std::max(0, h - listTop - kToolBarHeight));
    m_explorerView->setImageListViewFrame(list);
    const int boxW = std::min(list.width() - 20, 300), boxH = 110;
    m_addView->setGeometry(list.x() + (list.width() - boxW) / 2, list.y() + (list.height() - boxH) / 2, boxW, boxH);
    m_addLabel->setGeometry(0, 48, boxW, boxH - 48);
    if (auto* button = m_addView->findChild<QPushButton*>(QStringLiteral("addViewButton")))
        button->move((boxW - button->width()) / 2, 4);
    m_addView->raise();
    m_bottomToolBarView->setGeometry(0, h - kToolBarHeight, w, kToolBarHeight);
    int x = 6;
    for (QPushButton* b : {m_btnAdd, m_btnRecord, m_btnNewCategory}) {
        b->move(x, 4);
        x += b->width() + 4;
    }
    m_btnExpand->move(w - m_btnExpand->width() - 6, 4);
    m_btnZoomIn->move(m_btnExpand->x() - m_btnZoomIn->width() - 10, 4);
    m_slider->setGeometry(m_btnZoomIn->x() - 104, 5, 100, 20);
    m_btnZoomOut->move(m_slider->x() - m_btnZoomOut->width() - 4, 4);
    keepCategoriesInSight();
}

int LVExplorerControl::treeHeightFor(int panelHeight) const
{
    const int room = std::max(0, panelHeight - kToolBarHeight - kSplitHandleHeight);
    const int wanted = int(room * m_treeShare + 0.5);
    // The tree keeps room for its first three groups, the list for a row.
    return std::clamp(wanted, std::min(kMinTreeHeight, room), std::max(std::min(kMinTreeHeight, room), room - kMinListHeight));
}

void LVExplorerControl::keepCategoriesInSight()
{
    if (!m_treeListControl)
        return;
    // The tree opens showing its first groups (the transitions and effects
    // among them) from its top; the user's categories below are a scroll away
    // when the tree is short. Later layouts leave the user's scrolling alone.
    // After the tree has taken its new size: on a later pass.
    if (m_treeOpenedAtTop)
        return;
    OVPerformOnMainThread(this, [this] {
        if (!m_treeListControl || m_treeOpenedAtTop)
            return;
        QScrollArea* view = m_treeListControl->getTreeListView();
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->minimum());
        m_treeOpenedAtTop = view->isVisible() && view->viewport()->height() > 0;
    });
}

void LVExplorerControl::setTreeShare(double share)
{
    m_treeShare = std::clamp(share, 0.05, 0.95);
    layoutPanel();
    OVWriteSettings(OVApplicationSettingsPath(), [this](QSettings& settings) {
        settings.setValue(QStringLiteral("explorer/treeShare"), m_treeShare);
    });
}

bool LVExplorerControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_splitHandle) {
        // Read as a mouse event only in the mouse cases: other events reach
        // the handle too.
        auto mouseEvent = [event] { return static_cast<QMouseEvent*>(event); };
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (mouseEvent()->button() == Qt::LeftButton) {
                m_splitDragOffset = int(mouseEvent()->position().y());
                return true;
            }
            break;
        case QEvent::MouseMove:
            if (m_splitDragOffset >= 0) {
                const int y = m_splitHandle->mapTo(m_panel, mouseEvent()->position().toPoint()).y() - m_splitDragOffset;
                const int room = std::max(1, m_panel->height() - kToolBarHeight - kSplitHandleHeight);
                m_treeShare = std::clamp(double(y) / room, 0.05, 0.95);
                layoutPanel();
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (m_splitDragOffset >= 0 && mouseEvent()->button() == Qt::LeftButton) {
                m_splitDragOffset = -1;
                // Kept as the height the tree really got, so the list's floor holds.
                const int room = std::max(1, m_panel->height() - kToolBarHeight - kSplitHandleHeight);
                setTreeShare(double(m_viewList->height()) / room);
                return true;
            }
            break;
        default:
            break;
        }
    }
    if (watched == m_panel && event->type() == QEvent::Resize) {
        layoutPanel();
        // The list's frame changed: the add view follows on a later pass.
        if (m_addView->isVisible())
            OVPerformOnMainThread(this, [this] { m_addView->update(); });
    }
    return QObject::eventFilter(watched, event);
}
