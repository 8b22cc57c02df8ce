#include "CSegueloOfMacImp.h"

#include "CSeguelo.h"
#include "OVCoreLib/COVResourceLoad.h"

#include <QImageReader>
#include <cstring>
#include <mutex>

namespace {

struct FilterDrawing {
    const char* filterName;
    seguelo::FilterRows rows;
};

constexpr FilterDrawing kDrawings[] = {
    {"CIBarsSwipeTransition", seguelo::barsSwipeRows},
    {"CICopyMachineTransition", seguelo::copyMachineRows},
    {"CIDisintegrateWithMaskTransition", seguelo::disintegrateRows},
    {"CIDissolveTransition", seguelo::dissolveRows},
    {"CIFlashTransition", seguelo::flashRows},
    {"CIModTransition", seguelo::modRows},
    {"CIPageCurlTransition", seguelo::pageCurlRows},
    {"CIRippleTransition", seguelo::rippleRows},
    {"CISwipeTransition", seguelo::swipeRows},
};

constexpr const char* kPageCurlWithShadow = "CIPageCurlWithShadowTransition";

QImage loadBundlePicture(const char* name)
{
    const QString path = QString::fromStdString(OVGetBundleResourceFolder(SEGUELO_BUNDLE_ID)) + '/' + name;
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > 4096 || size.height() > 4096) {
        COVObject::LogMessage(OV_LOG_WARNING, "Seguelo: shading picture %s is missing or too large", name);
        return QImage();
    }
    QImage image = reader.read();
    if (image.isNull())
        COVObject::LogMessage(OV_LOG_WARNING, "Seguelo: cannot read shading picture %s", name);
    return image;
}

seguelo::ShadingRamp rampOf(const QImage& picture)
{
    seguelo::ShadingRamp ramp;
    if (picture.isNull())
        return ramp;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGBX8888);
    const int y = rgb.height() / 2;
    for (int i = 0; i < 256; ++i) {
        const int x = std::min(rgb.width() - 1, i * rgb.width() / 256);
        const QRgb c = rgb.pixel(x, y);
        ramp.level[static_cast<size_t>(i)] = static_cast<float>(qGray(c)) / 255.0f;
    }
    ramp.present = true;
    return ramp;
}

// The shading pictures never change: read once per process, on first use,
// whichever thread gets there first.
struct ShadingPictures {
    seguelo::ShadingRamp restrictedShine;
    seguelo::ShadingRamp black;
    CSegueloFrame blackPicture;
};

const ShadingPictures& shadingPictures()
{
    static std::once_flag once;
    static ShadingPictures* pictures = nullptr;
    std::call_once(once, [] {
        pictures = new ShadingPictures;
        pictures->restrictedShine = rampOf(loadBundlePicture("restrictedshine.png"));
        const QImage black = loadBundlePicture("black.png");
        pictures->black = rampOf(black);
        pictures->blackPicture = CSegueloFrame(black, false);
    });
    return *pictures;
}

} // namespace

CSegueloOfMacImp::CSegueloOfMacImp(const char* filterName)
    : m_filterName(filterName ? filterName : "")
{
    const char* drawn = m_filterName == kPageCurlWithShadow ? "CIPageCurlTransition" : m_filterName.c_str();
    for (const FilterDrawing& d : kDrawings)
        if (std::strcmp(d.filterName, drawn) == 0)
            m_rows = d.rows;
}

seguelo::FilterInputs CSegueloOfMacImp::setTransitionParam(const CSegueloFrame& a, const CSegueloFrame& b, int width,
                                                           int height) const
{
    seguelo::FilterInputs in;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const std::string& n = m_filterName;
    if (n == "CICopyMachineTransition") {
        in.extentW = w;
        in.extentH = h;
        in.width = 50.0f;
    } else if (n == "CIDisintegrateWithMaskTransition") {
        in.mask = &b;
    } else if (n == "CIPageCurlTransition") {
        in.extentW = w;
        in.extentH = h;
        in.shading = &shadingPictures().restrictedShine;
        in.backside = &a;
    } else if (n == kPageCurlWithShadow) {
        in.extentW = w;
        in.extentH = h;
        in.shading = &shadingPictures().black;
        in.backside = &shadingPictures().blackPicture;
    } else if (n == "CIRippleTransition") {
        in.extentW = w;
        in.extentH = h;
        in.shading = &shadingPictures().restrictedShine;
    }
    return in;
}

bool CSegueloOfMacImp::imageForTransition(int p, int L, const CSegueloFrame& a, const CSegueloFrame& b,
                                          CSegueloFrame& out)
{
    if (!m_rows)
        return false;
    const int width = static_cast<int>(out.getWidth()), height = static_cast<int>(out.getHeight());
    const seguelo::FilterInputs in = setTransitionParam(a, b, width, height);
    m_rows(in, a, b, out, CSeguelo::transitionTime(L, p), 0, height);
    return true;
}
