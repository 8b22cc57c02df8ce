/*
 * Starts a designer on a freshly written library, ends it again, and converts view points, whose y
 * counts upwards, into Qt positions.
 */
#include "CanvasTestSupport.h"

#include "OVUI/OVUIGeometry.h"
#include "OVUITestSupport.h"

CanvasFixture::CanvasFixture(int titles, int frames, int perPage)
    : info(titles)
{
    // State left by an earlier test goes first, and the library must exist before the model is
    // made.
    OVMenuDesignerState::resetForTests();
    writeTemplateLibrary(resources, frames, perPage);
    model = PallenorModel::init();
    model->setVideoInfo(&info);
    control = std::make_unique<RecordingControl>(model);
    control->menuNeedsReload();
    control->synchronizeMenuModelData();
    // Setting up may count as a change; tests start from false.
    control->setMenuDataIsChanged(false);
}

CanvasFixture::~CanvasFixture()
{
    control.reset();
    model.reset();
    OVMenuDesignerState::resetForTests();
}

QPointF CanvasFixture::at(double x, double y) const
{
    return OVFlipPoint(COVPointEx(x, y), canvas()->height());
}

QPointF CanvasFixture::centre(const COVRectEx& r) const
{
    return at(r.x + r.w / 2, r.y + r.h / 2);
}

QImage CanvasFixture::render(const QString& name) const
{
    const QImage image = ovtest::renderWidget(canvas());
    ovtest::saveRendering(image, name);
    return image;
}
