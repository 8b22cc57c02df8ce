/*
 * Runs the effect tool from opening to OK or Cancel. Opening replays the edit history once into a
 * shared input buffer and runs each slot's effect over it, which gives the thumbnails the list
 * asks for. Choosing a slot loads its parameters into the sliders; moving a slider writes back
 * into that slot's effect and redraws that one thumbnail. OK appends an order carrying the chosen
 * effect and replays the history onto the canvas, while Cancel adds no order. A null input buffer
 * means that no preview can be redrawn, and the slider handlers rely on that.
 */
#include "CRetouvoContext.h"
#include "CRetouvoEffectOrder.h"
#include "Retouvo.h"
#include "RetouvoCtrl.h"
#include "RetouvoEffectList.h"
#include "RetouvoStrip.h"

#include <COVBmpEffect.h>
#include <LVButtonTitle.h>
#include <OVBmpEffectCatalogue.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>

namespace {

// Slots whose effect is set with one slider, and the one set with two.
bool oneSliderSlot(int slot)
{
    // Slots run one ahead of the effect ids because slot 0 is None. An effect missing here gets no
    // slider, even if it has a parameter.
    switch (slot) {
    case 1 + OVBmpEffectBrightness:
    case 1 + OVBmpEffectContrast:
    case 1 + OVBmpEffectGamma:
    case 1 + OVBmpEffectEmboss:
    case 1 + OVBmpEffectPosterization:
    case 1 + OVBmpEffectSolarization:
    case 1 + OVBmpEffectThreshold:
        return true;
    default:
        return false;
    }
}
constexpr int kGridSlot = 1 + OVBmpEffect3DGrid;

// The range a slider offers for a parameter.
std::pair<int, int> sliderRange(OVBmpEffectID id, int param)
{
    if (id == OVBmpEffectEmboss)
        return {0, 20};
    // Only the grid's first parameter starts at 2; its second falls through to 0 to 100.
    if (id == OVBmpEffect3DGrid && param == 0)
        return {2, 100};
    return {0, 100};
}

QImage preview(const QImage& picture)
{
    if (picture.isNull())
        return picture;
    // Fits the picture inside 160 by 120 without distortion: 3000 x 4000 becomes 90 x 120, and
    // 1600 x 400 becomes 160 x 40. A smaller picture is enlarged.
    return picture.scaled(RetouvoCtrl::effectPreviewSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

// ---- the list's answers ---------------------------------------------------------------------

RetouvoEffectList::RetouvoEffectList(RetouvoCtrl* ctrl, QWidget* parent)
    : m_ctrl(ctrl), m_view(new OVImageListView(parent))
{
    m_view->setListType(1);
    m_view->setHasTitle(true);
    m_view->setShowImageSize(COVSizeEx(RetouvoCtrl::effectPreviewSize().width(),
                                       RetouvoCtrl::effectPreviewSize().height()));
    m_view->setBackgroundColor(QColor(34, 34, 34));
    m_view->setSelectColor(QColor(253, 144, 38));
    m_view->setTitColor(QColor(210, 210, 210));
    m_view->setScrollerColor(QColor(70, 70, 70));
    m_view->setListBorderType(1);
    m_view->setDataSource(this);
    m_view->setDelegate(this);
    m_view->setAcceptKeyBoradForDirectionToMoveSelect(true);
}

int64_t RetouvoEffectList::OVILV_DataSource_SourceCount(OVImageListView*)
{
    return RetouvoCtrl::kEffectSlots;
}

QImage RetouvoEffectList::OVILV_DataSource_SourceImageAtIndex(int64_t index, OVImageListView*)
{
    return m_ctrl->effectImageAtIndex(static_cast<int>(index));
}

std::optional<QString> RetouvoEffectList::OVILV_DataSource_SourceTitleAtIndex(int64_t index, OVImageListView*)
{
    return m_ctrl->effectTitleAtIndex(static_cast<int>(index));
}

std::optional<bool> RetouvoEffectList::OVILV_Delegate_IsSelectItem(int64_t index, OVImageListView*)
{
    return m_ctrl->isSelectedEffect(static_cast<int>(index));
}

std::optional<bool> RetouvoEffectList::OVILV_Delegate_SingleSelectItem(int64_t index, OVImageListView*)
{
    m_ctrl->selectEffect(static_cast<int>(index));
    return true;
}

std::optional<bool> RetouvoEffectList::OVILV_Delegate_DoubleClick(int64_t, OVImageListView*)
{
    // The item's index is not used: what is applied is the slot already selected.
    m_ctrl->effectViewClickOK();
    return true;
}

std::optional<bool> RetouvoEffectList::OVILV_Delegate_DirectionKeyDownToMoveSelect(int64_t step, OVImageListView*)
{
    const int current = m_ctrl->selectedEffect();
    // With nothing chosen, either direction lands on slot 0. Otherwise the step is clamped: from
    // slot 13 a step of 5 stops at 15, and from 15 a step of 1 changes nothing.
    const int64_t next = current < 0 ? 0 : std::clamp<int64_t>(current + step, 0, RetouvoCtrl::kEffectSlots - 1);
    // Taken either way: a key the list passes on scrolls its view instead.
    if (next != current) {
        m_ctrl->selectEffect(static_cast<int>(next));
        m_view->moveScrollToShowItem(next, 0);
    }
    return true;
}

// ---- the panel ------------------------------------------------------------------------------

QSize RetouvoCtrl::effectPreviewSize()
{
    return QSize(160, 120);
}

QWidget* RetouvoCtrl::effectList() const
{
    // This is the list's scroll view, not the list itself, so hiding it takes the scroll bars
    // along. Null until the list is built.
    return m_imageListView ? m_imageListView->view()->getScrollView() : nullptr;
}

COVBmpEffect* RetouvoCtrl::effectSlot(int index) const
{
    // Callers take null as no effect to work on, so an index out of range is treated the same as
    // None.
    return index >= 0 && index < kEffectSlots ? m_bmpEffectList[index] : nullptr;
}

QString RetouvoCtrl::effectTitleAtIndex(int index) const
{
    if (index == 0)
        return QStringLiteral("None");
    const char* name = OVGetBmpEffectName(index - 1);
    return name ? QString::fromUtf8(name) : QString();
}

QImage RetouvoCtrl::effectImageAtIndex(int index) const
{
    return index >= 0 && index < m_effectImage.size() ? m_effectImage[index] : QImage();
}

void RetouvoCtrl::buildEffectStrip(QWidget* strip, QHBoxLayout* row)
{
    const auto label = [&] {
        QLabel* l = retouvoStripLabel(strip, row);
        l->hide();
        return l;
    };
    const auto slider = [&] {
        auto* s = new QSlider(Qt::Horizontal, strip);
        s->setFixedWidth(160);
        s->hide();
        row->addWidget(s);
        return s;
    };
    // Creation order is the order on the strip: each name stands before its slider. All four stay
    // hidden until a slot with parameters is chosen.
    m_effectName = label();
    m_slider = slider();
    m_effectScdParam = label();
    m_effectScdSlider = slider();
    // Renamed after the shown effect's setting when it is chosen.
    retouvoName(m_slider, "RetouvoEffectSlider", QStringLiteral("Amount"));
    retouvoName(m_effectScdSlider, "RetouvoEffectSecondSlider", QStringLiteral("Second amount"));
    connect(m_slider, &QSlider::valueChanged, this, [this] { effectSliderShow(); });
    connect(m_effectScdSlider, &QSlider::valueChanged, this, [this] { effectScdSlider(); });
    row->addStretch();
    for (const bool ok : {false, true}) {
        QPushButton* b = retouvoStripButton(strip, row, ok ? QStringLiteral("OK") : QStringLiteral("Cancel"),
                                            ok ? "RetouvoEffectOkButton" : "RetouvoEffectCancelButton");
        connect(b, &QPushButton::clicked, this, [this, ok] { ok ? effectViewClickOK() : effectViewClickCancel(); });
    }
}

void RetouvoCtrl::fillEffectInfo(const QImage& rendered)
{
    // The old buffers go first, so a null picture leaves none behind and the slider handlers then
    // do nothing.
    releaseEffectInfo();
    if (rendered.isNull())
        return;
    // Drawn over black into 4-byte pixels whose fourth byte is not used.
    m_effectInput = QImage(rendered.size(), QImage::Format_RGBX8888);
    // Same size and format as the input, so both have the same bytes per line; applyToPreview
    // passes on only the input's.
    m_effectOutput = QImage(rendered.size(), QImage::Format_RGBX8888);
    // Later checks look at the input alone, so if either allocation fails both are dropped.
    if (m_effectInput.isNull() || m_effectOutput.isNull()) {
        releaseEffectInfo();
        return;
    }
    // A new image's pixels are uninitialised, and transparent parts of the picture would let them
    // show through.
    m_effectInput.fill(Qt::black);
    QPainter painter(&m_effectInput);
    painter.drawImage(0, 0, rendered);
}

void RetouvoCtrl::releaseEffectInfo()
{
    m_effectInput = QImage();
    m_effectOutput = QImage();
}

void RetouvoCtrl::applyToPreview(int slot)
{
    if (m_effectInput.isNull() || slot < 0 || slot >= m_effectImage.size())
        return;
    OVBmpEffectInfo info;
    info.m_data = m_effectInput.bits();
    // One output buffer serves the slots in turn, each run overwriting the last; only the scaled
    // result is kept.
    info.m_outData = m_effectOutput.bits();
    info.m_nstrideWidth = static_cast<unsigned>(m_effectInput.bytesPerLine());
    info.m_nWidth = static_cast<unsigned>(m_effectInput.width());
    info.m_nHeight = static_cast<unsigned>(m_effectInput.height());
    m_effectImage[slot] = preview(Retouvo_effectsImageByEffectInfo(&info, m_bmpEffectList[slot]));
}

void RetouvoCtrl::createEffectsImage()
{
    // Starts with 16 null images, so a failed render leaves blank items rather than thumbnails
    // from an earlier opening.
    m_effectImage = QList<QImage>(kEffectSlots);
    const QImage rendered = Retouvo_CreateImageByContext(m_invariantImage, m_imageEditCtx, nullptr, m_pictureScale);
    fillEffectInfo(rendered);
    m_effectImage[0] = preview(rendered);
    for (int slot = 1; slot < kEffectSlots; ++slot)
        applyToPreview(slot);
}

void RetouvoCtrl::showEffectPanel(bool on)
{
    m_effectView->setVisible(on);
    effectList()->setVisible(on);
    m_scrollView->setVisible(!on);
    m_editView->setVisible(!on);
    if (!on)
        showStrip(m_mainMenuView);
    else
        m_mainMenuView->hide();
}

void RetouvoCtrl::setImageEffect()
{
    if (!m_imageEditCtx)
        return;
    // Rebuilt on each opening, since orders may have been added meanwhile. Slots keep their
    // parameters, so a thumbnail shows the values last set for it.
    createEffectsImage();
    showEffectPanel(true);
    m_imageListView->view()->moveScrollToHead();
    for (QWidget* w : {static_cast<QWidget*>(m_effectName), static_cast<QWidget*>(m_slider),
                       static_cast<QWidget*>(m_effectScdParam), static_cast<QWidget*>(m_effectScdSlider)})
        w->hide();
    m_imageListView->view()->setNeedsDisplay(true);
    // The keys go to the list: the arrows choose, Return applies.
    m_imageListView->view()->setFocus(Qt::OtherFocusReason);
}

void RetouvoCtrl::setEffectItemValue(int slot)
{
    COVBmpEffect* effect = effectSlot(slot);
    // An empty slot counts zero parameters, which makes both tests below false, so show never runs
    // with a null effect.
    const int params = effect ? effect->getEffectParamCount() : 0;
    const bool one = oneSliderSlot(slot) && params == 1;
    const bool two = slot == kGridSlot && params == 2;
    const auto show = [&](QLabel* name, QSlider* slider, int param) {
        const auto [low, high] = sliderRange(effect->getEffectID(), param);
        name->setText(QString::fromUtf8(effect->getEffectParamName(param)));
        slider->setAccessibleName(name->text());
        // Without this, changing the range could fire the slider's handler. Going from a value of
        // 80 to Emboss would clamp it to 20, and since the new slot is already selected, that 20
        // would overwrite Emboss's own value before it is read.
        const QSignalBlocker quiet(slider);
        // The range must come before the value, because a slider clamps to its current range: 50
        // set under a leftover 0 to 20 would end as 20.
        slider->setRange(low, high);
        slider->setValue(effect->getEffectParamValue(param));
        name->show();
        slider->show();
    };
    if (one || two)
        show(m_effectName, m_slider, 0);
    else {
        m_effectName->hide();
        m_slider->hide();
    }
    if (two)
        show(m_effectScdParam, m_effectScdSlider, 1);
    else {
        m_effectScdParam->hide();
        m_effectScdSlider->hide();
    }
}

void RetouvoCtrl::selectEffect(int index)
{
    if (index < 0 || index >= kEffectSlots)
        return;
    m_selectIndex = index;
    setEffectItemValue(index);
    m_bmpEffectInfo = m_bmpEffectList[index];
}

void RetouvoCtrl::changeItemEffectWithParamValue(int slot, const int* values, int count)
{
    COVBmpEffect* effect = effectSlot(slot);
    if (!effect)
        return;
    // Written into the slot's own effect, so the values outlive a Cancel.
    for (int i = 0; i < count; ++i)
        effect->setEffectParamValue(values[i], i);
    applyToPreview(slot);
}

void RetouvoCtrl::effectSliderShow()
{
    // Slot 0 has no parameters to set.
    if (m_selectIndex < 1 || m_effectInput.isNull())
        return;
    const int values[2] = {m_slider->value(), m_effectScdSlider->value()};
    // The shown label decides how many values are sent: Size sends both sliders, any other name
    // just the first. The parameter's name therefore matters here.
    changeItemEffectWithParamValue(m_selectIndex, values, m_effectName->text() == QLatin1String("Size") ? 2 : 1);
    m_bmpEffectInfo = m_bmpEffectList[m_selectIndex];
    m_imageListView->view()->setNeedsDisplay(true);
}

void RetouvoCtrl::effectScdSlider()
{
    // Only 3DGrid shows the second slider.
    if (m_effectInput.isNull())
        return;
    // Both values are sent although one slider moved, so the grid's pair always matches what is
    // shown.
    const int values[2] = {m_slider->value(), m_effectScdSlider->value()};
    changeItemEffectWithParamValue(kGridSlot, values, 2);
    m_bmpEffectInfo = m_bmpEffectList[kGridSlot];
    m_imageListView->view()->setNeedsDisplay(true);
}

void RetouvoCtrl::effectViewClickOK()
{
    if (!m_imageEditCtx)
        return;
    // Closed before the selection is checked, so OK with nothing chosen simply returns to the main
    // menu.
    showEffectPanel(false);
    if (m_selectIndex < 0)
        return;
    // "None" holds no effect: an order without one could not be saved.
    if (COVBmpEffect* effect = effectSlot(m_selectIndex)) {
        auto* order = new CRetouvoEffectOrder;
        order->setBmpEffect(effect);
        // The order is appended before the replay, since setReturnImage draws from the history and
        // would otherwise miss it.
        appendOrder(order);
        noteAcceptedAction();
        setReturnImage();
    }
    // None arrives here too, so the next opening starts without a choice in either case.
    m_selectIndex = -1;
    m_bmpEffectInfo = nullptr;
    // The two buffers are full picture size at 4 bytes a pixel: a 4000 x 3000 picture takes 48
    // million bytes in each.
    releaseEffectInfo();
    m_editView->update();
}

void RetouvoCtrl::effectViewClickCancel()
{
    if (!m_imageEditCtx)
        return;
    showEffectPanel(false);
    // The history has not changed, so the canvas needs no replay; only its rectangle and mouse
    // tracking are switched off.
    m_editView->setIsDrawRect(false);
    m_editView->removeTrackArea();
    m_bmpEffectInfo = nullptr;
    m_selectIndex = -1;
}
