#include "PallenorControl.h"

#include "OVMenuWindowView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The change flag is one per process, as the designer exists once.
bool g_menuDataIsChanged = false;

} // namespace

PallenorControl::PallenorControl(std::shared_ptr<PallenorModel> model)
    : m_model(std::move(model))
{
    m_model->InitCustomTemplateList(nullptr);
    buildView();
    connect(m_model.get(), &PallenorModel::menuWindowViewShouldUpdate, this, [this] { changeEditBgScale(); });
}

PallenorControl::~PallenorControl()
{
    delete m_view;
    delete m_window;
}

void PallenorControl::buildView()
{
    m_view = new QWidget;
    m_view->setObjectName("DVDMenuView");
    m_view->setAutoFillBackground(true);
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Window, QColor(34, 34, 34));
    palette.setColor(QPalette::WindowText, QColor(210, 210, 210));
    m_view->setPalette(palette);

    m_canvas = new OVMenuWindowView(m_view);
    m_canvas->setFixedSize(static_cast<int>(m_model->getBgRect(true).w + m_model->bgImagePoint_16x9().x * 2),
                           static_cast<int>(m_model->getBgRect(true).h + m_model->bgImagePoint_16x9().y * 2));
    m_canvas->setDataSource(this);
    m_canvas->setTarget(this);
    m_canvas->setAction([this] { updateTips(); });

    m_tips = new QLabel(m_view);
    m_previous = new QPushButton(QStringLiteral("<"), m_view);
    m_next = new QPushButton(QStringLiteral(">"), m_view);
    m_addFrame = new QPushButton(QStringLiteral("+"), m_view);
    m_scaleTo4x3 = new QPushButton(QStringLiteral("4:3"), m_view);
    m_scaleTo16x9 = new QPushButton(QStringLiteral("16:9"), m_view);
    connect(m_previous, &QPushButton::clicked, this, [this] { previousBtn(); });
    connect(m_next, &QPushButton::clicked, this, [this] { nextBtn(); });
    connect(m_scaleTo4x3, &QPushButton::clicked, this, [this] { setPixAspect(OV_PIX_ASPECT_4X3); });
    connect(m_scaleTo16x9, &QPushButton::clicked, this, [this] { setPixAspect(OV_PIX_ASPECT_16X9); });
    for (QPushButton* b : {m_previous, m_next, m_addFrame, m_scaleTo4x3, m_scaleTo16x9})
        b->setCheckable(true);

    auto* bar = new QHBoxLayout;
    bar->addWidget(m_scaleTo4x3);
    bar->addWidget(m_scaleTo16x9);
    bar->addStretch();
    bar->addWidget(m_previous);
    bar->addWidget(m_tips);
    bar->addWidget(m_next);
    bar->addWidget(m_addFrame);
    auto* column = new QVBoxLayout(m_view);
    column->addWidget(m_canvas, 0, Qt::AlignHCenter);
    column->addLayout(bar);
    column->addStretch();
    setPairOfBtnState(OV_PIX_ASPECT_16X9);
}

void PallenorControl::setActive(QPushButton* button, bool active)
{
    button->setChecked(active);
    button->setEnabled(active);
}

bool PallenorControl::previousActive() const { return m_previous->isEnabled(); }
bool PallenorControl::nextActive() const { return m_next->isEnabled(); }
bool PallenorControl::addFrameActive() const { return m_addFrame->isEnabled(); }
bool PallenorControl::scaleTo4x3Active() const { return m_scaleTo4x3->isEnabled(); }
bool PallenorControl::scaleTo16x9Active() const { return m_scaleTo16x9->isEnabled(); }

bool PallenorControl::addObject(int t)
{
    const bool ok = m_model->addObject(t);
    updatePreAndNextBtnState();
    synchronizeMenuModelData();
    m_canvas->setSelectedIndex(1000);
    updateTips();
    g_menuDataIsChanged = true;
    return ok;
}

bool PallenorControl::deleteObject(int t)
{
    const bool ok = m_model->deleteObject(t);
    updatePreAndNextBtnState();
    synchronizeMenuModelData();
    m_canvas->setSelectedIndex(1000);
    updateTips();
    g_menuDataIsChanged = true;
    return ok;
}

bool PallenorControl::deleteObjects(int first, int last)
{
    if (last < first)
        return false;
    for (int i = first; i <= last; ++i)
        deleteObject(first);
    updateTips();
    g_menuDataIsChanged = true;
    return true;
}

bool PallenorControl::moveObject(int from, int to)
{
    const bool ok = m_model->moveObject(from, to);
    m_canvas->setSelectedIndex(1000);
    updatePreAndNextBtnState();
    updateTips();
    g_menuDataIsChanged = true;
    return ok;
}

bool PallenorControl::switchObject(int a, int b)
{
    const bool ok = m_model->switchObject(a, b);
    m_canvas->setSelectedIndex(1000);
    updatePreAndNextBtnState();
    return ok;
}

void PallenorControl::setCurrentPage(int page)
{
    if (m_model->totalPage < page)
        return;
    m_model->currentPage = page;
    setActive(m_previous, page != 1);
    setActive(m_addFrame, page != m_model->totalPage);
    if (!m_next->isChecked())
        setActive(m_next, true);
}

void PallenorControl::setTotalPage(int count)
{
    m_model->totalPage = count;
    const bool notLast = m_model->currentPage != count;
    setActive(m_next, notLast);
    setActive(m_addFrame, notLast);
}

void PallenorControl::currentPageAdd()
{
    if (m_model->currentPage >= m_model->totalPage)
        return;
    ++m_model->currentPage;
    setActive(m_previous, true);
    const bool last = m_model->currentPage == m_model->totalPage;
    setActive(m_next, !last);
    setActive(m_addFrame, !last);
}

void PallenorControl::nextBtn()
{
    if (m_model->currentPage < m_model->totalPage) {
        currentPageAdd();
        m_canvas->update();
    }
    COVMenuTemplate* page = m_model->pageAt(m_model->currentPage - 1);
    setActive(m_addFrame, page && page->getFrame()->GetCount() <= 9 && m_model->currentPage != m_model->totalPage);
    showTips();
    synchronizeMenuModelData();
    m_canvas->setSelectedIndex(1000);
}

void PallenorControl::previousBtn()
{
    if (m_model->currentPage <= 1)
        return;
    setCurrentPage(m_model->currentPage - 1);
    COVMenuTemplate* page = m_model->pageAt(m_model->currentPage - 1);
    setActive(m_addFrame, page && page->getFrame()->GetCount() <= 9 && m_model->currentPage != m_model->totalPage);
    m_canvas->update();
    showTips();
    synchronizeMenuModelData();
    m_canvas->setSelectedIndex(1000);
}

void PallenorControl::synchronizeMenuModelData()
{
    COVMenuTemplate* page = m_model->pageAt(m_model->currentPage - 1);
    if (!page)
        return;
    m_model->pageBackground = page->getBackground(m_model->getBgRect(false));
    m_model->pageButton = page->getButton();
    m_model->pageFrame = page->getFrame();
    m_model->pageFont = page->fontPtr();
    m_model->numberOfFrame = page->getFrame()->GetCount();
}

void PallenorControl::upDateControlFace()
{
    const bool notLast = m_model->currentPage < m_model->totalPage;
    setActive(m_previous, m_model->currentPage != 1);
    setActive(m_next, notLast);
    setActive(m_addFrame, notLast);
    updateTips();
}

void PallenorControl::updatePreAndNextBtnState()
{
    setCurrentPage(1);
    setActive(m_previous, false);
    setActive(m_next, m_model->totalPage != 1);
}

QString PallenorControl::tipsText() const
{
    return QStringLiteral("%1/%2").arg(m_model->currentPage).arg(m_model->totalPage);
}

void PallenorControl::updateTips()
{
    showTips();
    callMenuSizeProc();
}

void PallenorControl::showTips()
{
    m_tips->setText(tipsText());
}

void PallenorControl::resetTemplateControl()
{
    // The library's first template applied to every page.
    m_model->InitCustomTemplateList(nullptr);
    m_canvas->setSelectedIndex(1000);
    upDateControlFace();
}

void PallenorControl::menuNeedsReload()
{
    m_model->InitCustomTemplateList(nullptr);
    m_model->setPixAspect(OV_PIX_ASPECT_16X9);
    setPairOfBtnState(OV_PIX_ASPECT_16X9);
    setCurrentPage(1);
    setTotalPage(m_model->getMenuCount());
    if (m_model->getMenuCount() == 0)
        setTotalPage(1);
    m_canvas->setSelectedIndex(1000);
}

void PallenorControl::setPixAspect(OVPixAspect aspect)
{
    if (aspect == OV_PIX_ASPECT_4X3 || aspect == OV_PIX_ASPECT_16X9) {
        setPairOfBtnState(aspect);
        m_model->setPixAspect(aspect);
    }
    m_canvas->setSelectedIndex(1000);
}

void PallenorControl::setPairOfBtnState(OVPixAspect aspect)
{
    if (aspect == OV_PIX_ASPECT_4X3) {
        setActive(m_scaleTo4x3, false);
        setActive(m_scaleTo16x9, true);
    } else if (aspect == OV_PIX_ASPECT_16X9) {
        setActive(m_scaleTo16x9, false);
        setActive(m_scaleTo4x3, true);
    }
}

void PallenorControl::changeEditBgScale()
{
    m_canvas->setSelectedIndex(1000);
    m_canvas->update();
    setPairOfBtnState(m_model->getPixAspect());
}

void PallenorControl::setMenuSizeProc(OVMenuSizeProc proc, int nObject, void* pObject)
{
    m_menuSizeProc = proc;
    m_procnObject = nObject;
    m_procObject = pObject;
}

void PallenorControl::callMenuSizeProc()
{
    uint64_t size = static_cast<uint64_t>(m_model->getMenuSize());
    if (m_menuSizeProc)
        m_menuSizeProc(&size, m_procnObject, m_procObject);
}

bool PallenorControl::menuDataChanged() const
{
    return g_menuDataIsChanged;
}

void PallenorControl::setMenuDataIsChanged(bool changed)
{
    g_menuDataIsChanged = changed;
}
