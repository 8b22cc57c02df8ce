// The model's life, its edit areas and aspect, and the caption helpers.
#include "PallenorModel.h"
#include "PallenorModelLists.h"

#include "OVUI/OVUIFont.h"

#include <QFontDatabase>

#include <algorithm>
#include <cstdlib>
#include <mutex>

using namespace PallenorModelLists;

namespace {

// Guards the look-up and the creation together, so two callers can't each build a model. The
// pointer is weak: the model goes with its last owner, and the next call builds a new one.
std::mutex g_modelMutex;
std::weak_ptr<PallenorModel> g_model;

} // namespace

COVRectEx scaleRectToVidoDimention(COVRectEx r, double aw, double ah, OVNorm norm)
{
    // The target is 720 wide and 480 or 576 lines high. In an area of 784 by 441, x = 392 becomes
    // 360.
    const double lines = norm == OV_NORM_NTSC ? 480.0 : 576.0;
    return COVRectEx(r.x * 720 / aw, r.y * lines / ah, r.w * 720 / aw, r.h * lines / ah);
}

QFont menuCaptionFont(const char* family, double points)
{
    const QString name = QString::fromUtf8(family ? family : "");
    // Must run before the test below, which also accepts a family that only has a substitute.
    OVInstallFontSubstitutions();
    const bool installed =
        !name.isEmpty() && (QFontDatabase::hasFamily(name) || !QFont::substitutes(name).isEmpty());
    return OVFont(installed ? name : QStringLiteral("Lucida Grande"), points);
}

QColor menuColorFromWord(unsigned int word)
{
    // Alpha is in the top byte: 0x80FF0000 is red with alpha 128.
    return QColor((word >> 16) & 0xFF, (word >> 8) & 0xFF, word & 0xFF, (word >> 24) & 0xFF);
}

std::shared_ptr<PallenorModel> PallenorModel::initWithTemplateSize(COVSizeEx size)
{
    std::lock_guard<std::mutex> lock(g_modelMutex);
    // While a model lives, the size passed in is ignored.
    if (auto living = g_model.lock())
        return living;
    std::shared_ptr<PallenorModel> model(new PallenorModel(size));
    g_model = model;
    return model;
}

PallenorModel::PallenorModel(COVSizeEx size)
{
    computeAreas(size);
    m_editW = m_size16x9.w;
    m_editH = m_size16x9.h;
    InitTemplateList();
    loadImageForTemplateList();
}

PallenorModel::~PallenorModel()
{
    ClearData();
}

void PallenorModel::computeAreas(COVSizeEx size)
{
    const double W = size.w, H = size.h;
    double width, height;
    // The wide area is fitted into the given size, but a difference of up to 100 is filled instead
    // of left as a border. For 800 by 600 the height would be 450, which is 150 less, so 450 is
    // used with 75 above; for 800 by 500 the full 500 stays.
    if (W / H < 16.0 / 9.0) {
        width = W;
        const double t = W * 9 / 16;
        height = std::llabs(static_cast<long long>(t - H)) > 100 ? t : H;
    } else {
        height = H;
        const double t = H * 16 / 9;
        width = std::llabs(static_cast<long long>(t - W)) > 100 ? t : W;
    }
    m_size16x9 = COVSizeEx(width, height);
    m_point16x9 = COVPointEx((W - width) * 0.5, (H - height) * 0.5);
    m_size4x3 = COVSizeEx(height * 4 / 3, height);
    m_point4x3 = COVPointEx((W - height * 4 / 3) * 0.5, (H - height) * 0.5);
}

COVRectEx PallenorModel::getBgRect(bool wide) const
{
    return wide ? COVRectEx(m_point16x9, m_size16x9) : COVRectEx(m_point4x3, m_size4x3);
}

int PallenorModel::titleCount() const
{
    return m_videoInfo ? std::max(0, m_videoInfo->GetVideoCount()) : 0;
}

COVMenuTemplate* PallenorModel::pageAt(int i) const
{
    return at<COVMenuTemplate>(m_customTemplateList.get(), i);
}

COVMenuTemplate* PallenorModel::templateAt(int i) const
{
    return at<COVMenuTemplate>(m_menuTemplateList.get(), i);
}
