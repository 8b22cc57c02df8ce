/*
 * Forwards the application's menu calls to two objects made in the constructor: the control
 * handles the view, editing and norm settings, the model answers for pages, counts and geometry.
 * The control is handed the model when it is made, so both work on the same menu. If the
 * constructor returns early, both pointers stay empty, which is why the forwarding methods test
 * them first.
 */
#include "COVMenuControl.h"

#include "PallenorControl.h"
#include "PallenorModel.h"

#include <QWidget>

#include <cmath>

namespace {

// The casts drop the fraction and do not round: 10.9 becomes 10 and -0.5 becomes 0.
COVRect truncated(const COVRectEx& r)
{
    return COVRect(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.w), static_cast<int>(r.h));
}

} // namespace

COVMenuControl::COVMenuControl(const OVMenuParam* param)
{
    // Leaving here keeps m_model and m_control null, and the other methods rely on that to
    // recognise an unusable object.
    if (!param || !param->videoInfo) {
        COVObject::LogMessage(OV_LOG_ERROR, "COVMenuControl Initialize falure, param is NULL!");
        return;
    }
    m_valid = true;
    m_param = *param;
    // One side near zero is enough to replace both, so a view of 800 by 0 becomes 1024 by 496.
    if (std::fabs(m_param.viewSize.w) <= 1e-8 || std::fabs(m_param.viewSize.h) <= 1e-8)
        m_param.viewSize = COVSizeEx(1024, 496);
    // The default view of 1024 by 496 leaves an edit area of 784 by 441, which is exactly 16:9.
    m_model = PallenorModel::initWithTemplateSize(COVSizeEx(m_param.viewSize.w - 240, m_param.viewSize.h - 55));
    m_model->setVideoInfo(m_param.videoInfo);
    m_control = std::make_unique<PallenorControl>(m_model);
    m_control->contentView()->resize(static_cast<int>(m_param.viewSize.w), static_cast<int>(m_param.viewSize.h));
}

COVMenuControl::~COVMenuControl()
{
    // The control goes before the model it was built on.
    m_control.reset();
    m_model.reset();
}

void COVMenuControl::SetMenuSizeProc(OVMenuSizeProc proc, int nObject, void* pObject)
{
    if (m_control)
        m_control->setMenuSizeProc(proc, nObject, pObject);
}

bool COVMenuControl::Init()
{
    // The title matters only for a separate window; an embedded view keeps its own, and the answer
    // is true either way.
    if (m_control && m_param.inOwnWindow)
        m_control->dvdMenuView()->setWindowTitle(QStringLiteral("DVD Menu"));
    return true;
}

QWidget* COVMenuControl::GetMenuView()
{
    return m_control ? m_control->dvdMenuView() : nullptr;
}

void COVMenuControl::UpDateViewFace()
{
    if (m_control)
        m_control->upDateControlFace();
}

void COVMenuControl::resetTempLate()
{
    if (m_control)
        m_control->resetTemplateControl();
}

bool COVMenuControl::addObject(int i)
{
    return m_control && m_control->addObject(i);
}

bool COVMenuControl::deleteObject(int i)
{
    return m_control && m_control->deleteObject(i);
}

bool COVMenuControl::deleteObjects(int first, int last)
{
    return m_control && m_control->deleteObjects(first, last);
}

void COVMenuControl::updateVideoTitle(const char* name, int i)
{
    if (m_model)
        m_model->updateVideoTitle(name, i);
}

uint64_t COVMenuControl::getMenuSize()
{
    return m_model ? static_cast<uint64_t>(m_model->getMenuSize()) : 0;
}

int COVMenuControl::getMenuCount()
{
    return m_model ? m_model->getMenuCount() : 0;
}

IOVDecoderInterface* COVMenuControl::menuPage(int i)
{
    return m_model ? m_model->menuPage(i) : nullptr;
}

int COVMenuControl::getBtnCount(int page, OVMenubtnType type)
{
    return m_model ? m_model->getBtnCount(page, type) : 0;
}

bool COVMenuControl::hasNextBtn(int page)
{
    // Type 1 returns a bit mask and not a count: 3 means both buttons, 2 means previous only, so
    // this test then gives false.
    return (getBtnCount(page, 1) & 1) != 0;
}

bool COVMenuControl::hasPreviousBtn(int page)
{
    return (getBtnCount(page, 1) & 2) != 0;
}

COVRect COVMenuControl::getMenuTitleRect(int page, int title)
{
    return m_model ? truncated(m_model->getTitleRect(page, title)) : COVRect();
}

COVRect COVMenuControl::getMenuButtonRect(int page, OVMenuControlBtnType type)
{
    return m_model ? truncated(m_model->getPPNRect(page, type)) : COVRect();
}

int COVMenuControl::getPixAspect()
{
    return m_control ? m_control->getPixAspect() : 0;
}

void COVMenuControl::setPixAspect(int aspect)
{
    if (m_control)
        m_control->setPixAspect(aspect);
}

void COVMenuControl::setNorm(int norm)
{
    if (m_control)
        m_control->setNorm(norm);
}

int COVMenuControl::getNorm()
{
    return m_control ? m_control->getNorm() : 0;
}

int COVMenuControl::getBtnCount(int page)
{
    return m_model ? m_model->getBtnCount(page) : 0;
}

IOVDecoderInterface* COVMenuControl::noneMenu()
{
    return m_model ? m_model->noneMenu() : nullptr;
}

bool COVMenuControl::moveObject(int from, int to)
{
    return m_control && m_control->moveObject(from, to);
}

bool COVMenuControl::switchObject(int a, int b)
{
    return m_control && m_control->switchObject(a, b);
}

void COVMenuControl::menuReload()
{
    if (m_control)
        m_control->menuNeedsReload();
}

bool COVMenuControl::menuDataChanged()
{
    return m_control && m_control->menuDataChanged();
}

void COVMenuControl::ClearDataBuff()
{
    if (m_model)
        m_model->ClearDataBuff();
}

PallenorModel* COVMenuControl::GetMenuModel()
{
    return m_model.get();
}

bool COVMenuControl::ShowWindow()
{
    // A menu without videos is not shown. The video info is read through the caller's pointer
    // here, long after construction.
    if (!m_control || !m_param.videoInfo || m_param.videoInfo->GetVideoCount() == 0)
        return false;
    QWidget* view = m_control->dvdMenuView();
    view->show();
    view->raise();
    return true;
}

xmlNodePtr COVMenuControl::getMenuXMLData()
{
    return m_control ? m_control->getMenuXMLData() : nullptr;
}

void COVMenuControl::loadMenuXMLData(xmlTextReaderPtr reader)
{
    // The reader is used up on both paths: without a control it is freed here, so the caller must
    // not free it again.
    if (m_control)
        m_control->loadMenuXMLData(reader);
    else if (reader)
        xmlFreeTextReader(reader);
}
