/*
 * Draws a filter transition by turning its catalogue row into a set of inputs and calling that
 * row's drawing function over the full output height. The row is looked up once, at construction,
 * while the inputs are gathered anew for each draw. They point at the caller's frames and at
 * shading pictures that are read on first need and shared by the whole process.
 */
#include "CSegueloOfMacImp.h"

#include "CSeguelo.h"
#include "OVCoreLib/COVResourceLoad.h"

#include <QImageReader>
#include <mutex>

namespace {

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

// Samples the middle row at 256 evenly spread columns and stores their grey levels as 0 to 1. In a
// picture 512 wide, entry 100 comes from column 200. A null picture returns early, before present
// is set.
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
    // Runs once, even when a picture cannot be read: its ramp then stays as constructed, and the
    // file is not tried again.
    std::call_once(once, [] {
        pictures = new ShadingPictures;
        pictures->restrictedShine = rampOf(loadBundlePicture("restrictedshine.png"));
        // Loaded once for two uses, as a ramp and as a whole picture.
        const QImage black = loadBundlePicture("black.png");
        pictures->black = rampOf(black);
        pictures->blackPicture = CSegueloFrame(black, false);
    });
    return *pictures;
}

} // namespace

// m_row is found from m_filterName, so the name must stay declared before it in the class; members
// are initialised in declaration order.
CSegueloOfMacImp::CSegueloOfMacImp(const char* filterName)
    : m_filterName(filterName ? filterName : ""), m_row(seguelo::transitionRowByFilter(m_filterName))
{
}

// The result holds pointers to a and b, so it must not outlive them. Inputs the row does not set
// keep their FilterInputs defaults, and without a row all of them do.
seguelo::FilterInputs CSegueloOfMacImp::setTransitionParam(const CSegueloFrame& a, const CSegueloFrame& b, int width,
                                                           int height) const
{
    seguelo::FilterInputs in;
    if (!m_row)
        return in;
    const seguelo::InputSetup& set = m_row->inputs;
    if (set.frameExtent) {
        in.extentW = static_cast<float>(width);
        in.extentH = static_cast<float>(height);
    }
    // A width of 0 in the row means the default is kept.
    if (set.width > 0.0f)
        in.width = set.width;
    if (set.maskIsB)
        in.mask = &b;
    switch (set.shading) {
    case seguelo::Shading::None: break;
    // The pictures are fetched only in the cases that use them, so other filters never trigger the
    // file reads.
    case seguelo::Shading::RestrictedShine: in.shading = &shadingPictures().restrictedShine; break;
    case seguelo::Shading::Black: in.shading = &shadingPictures().black; break;
    }
    switch (set.backside) {
    case seguelo::Backside::None: break;
    case seguelo::Backside::PictureA: in.backside = &a; break;
    case seguelo::Backside::BlackPicture: in.backside = &shadingPictures().blackPicture; break;
    }
    return in;
}

bool CSegueloOfMacImp::imageForTransition(int p, int L, const CSegueloFrame& a, const CSegueloFrame& b,
                                          CSegueloFrame& out)
{
    if (!m_row)
        return false;
    const int width = static_cast<int>(out.getWidth()), height = static_cast<int>(out.getHeight());
    const seguelo::FilterInputs in = setTransitionParam(a, b, width, height);
    // transitionTime takes the length before the position, the reverse of this method's own
    // parameters.
    m_row->rows(in, a, b, out, CSeguelo::transitionTime(L, p), 0, height);
    return true;
}
