// The media objects of picture resources: many of them hold no more picture
// memory than the library's budget, and a picture the budget let go is
// decoded again, on the thread that pulls, when it is drawn.
#include "CLVPictrueRcContext.h"
#include "CLVResource.h"
#include "COVImageDecode.h"
#include "ModelTestSupport.h"

#include "LVResourceSupport.h"

#include "OVCodecs/COVVideoFrame.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kW = 800;
constexpr int kH = 600;
constexpr long long kPictureBytes = 1LL * kW * kH * 4;

// Sets the shared budget while alive.
struct Budget {
    explicit Budget(long long bytes) : old(CLVRcContext::pictureBudget()) { CLVRcContext::setPictureBudget(bytes); }
    ~Budget() { CLVRcContext::setPictureBudget(old); }
    long long old;
};

std::unique_ptr<CLVResource> pictureResource(const std::string& id, const std::string& path)
{
    auto r = std::make_unique<CLVResource>(LV_STATE_TEMPORARY, LV_RESOURCE_PICTURE);
    r->setID(id.c_str());
    auto* c = new CLVPictrueRcContext;
    c->setPath(path.c_str());
    r->setContext(c);
    return r;
}

QColor colourOf(int i)
{
    return QColor::fromHsv((i * 47) % 360, 220, 230);
}

// The colour in the middle of the frame the source draws next.
QColor middleOfNextFrame(IOVDecoderInterface* source)
{
    COVVideoFrame* frame = source->GetNextVideoFrame();
    if (!frame)
        return QColor();
    const QImage picture = frame->ConvertToCGImage();
    return picture.isNull() ? QColor() : picture.pixelColor(picture.width() / 2, picture.height() / 2);
}

bool near(const QColor& a, const QColor& b)
{
    return a.isValid() && std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 &&
           std::abs(a.blue() - b.blue()) <= 6;
}

// Pulls until the run ends (the null frame).
void runToTheEnd(IOVDecoderInterface* source)
{
    for (int i = 0; i < 1000 && source->GetNextVideoFrame(); ++i) {
    }
}

} // namespace

TEST(ResourcePictures, ObjectsOfManyPicturesStayWithinTheBudgetAndALetGoPictureStillRenders)
{
    QTemporaryDir dir;
    const Budget budget(4 * kPictureBytes);
    const long long heldBefore = CLVRcContext::pictureBytes();
    const int n = 24;
    std::vector<std::unique_ptr<CLVResource>> resources;
    for (int i = 0; i < n; ++i)
        resources.push_back(pictureResource(
            "pic" + std::to_string(i),
            modeltest::writePicture(dir.path().toStdString(), "p" + std::to_string(i) + ".png", kW, kH, colourOf(i))));

    // Making the objects decodes nothing, and the objects keep no picture.
    std::vector<IOVDecoderInterface*> objects;
    for (auto& r : resources) {
        IOVDecoderInterface* object = r->getResourceObject();
        ASSERT_NE(object, nullptr) << r->getID();
        ASSERT_NE(dynamic_cast<COVImageDecode*>(object), nullptr);
        EXPECT_TRUE(static_cast<COVImageDecode*>(object)->picture().isNull());
        EXPECT_FALSE(r->getContext()->hasPicture());
        objects.push_back(object);
    }
    EXPECT_EQ(CLVRcContext::pictureBytes(), heldBefore);

    // Each draws its own picture; what is held never passes the budget.
    for (int i = 0; i < n; ++i) {
        EXPECT_TRUE(near(middleOfNextFrame(objects[size_t(i)]), colourOf(i))) << i;
        runToTheEnd(objects[size_t(i)]);
        EXPECT_LE(CLVRcContext::pictureBytes(), 4 * kPictureBytes) << i;
        EXPECT_TRUE(static_cast<COVImageDecode*>(objects[size_t(i)])->picture().isNull());
    }

    // The first picture was let go; its next run decodes it again.
    ASSERT_FALSE(resources[0]->getContext()->hasPicture());
    EXPECT_TRUE(near(middleOfNextFrame(objects[0]), colourOf(0)));
    EXPECT_TRUE(resources[0]->getContext()->hasPicture());
    EXPECT_LE(CLVRcContext::pictureBytes(), 4 * kPictureBytes);
    runToTheEnd(objects[0]);

    // Gone with their contexts.
    const long long held = CLVRcContext::pictureBytes();
    resources.clear();
    EXPECT_LT(CLVRcContext::pictureBytes(), held);
}

TEST(ResourcePictures, AnObjectIsMadeOnlyForAPictureThatMayDecode)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string picture = modeltest::writePicture(folder, "fine.png", 64, 48, Qt::green);
    const std::string text = folder + "/not-a-picture.png";
    {
        QFile f(QString::fromStdString(text));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is no picture at all");
    }
    // Tried once (the way a list's thumbnail or a render tries it): known undecodable.
    modeltest::LogCapture log;
    EXPECT_TRUE(LVLoadCGImage(text.c_str()).isNull());

    const struct {
        const char* what;
        std::string path;
        bool object;
    } cases[] = {
        {"a picture", picture, true},
        {"a missing file", folder + "/gone.png", false},
        {"a folder", folder, false},
        {"a file whose decode failed", text, false},
    };
    for (const auto& c : cases) {
        auto r = pictureResource("r", c.path);
        EXPECT_EQ(r->getResourceObject() != nullptr, c.object) << c.what;
        EXPECT_FALSE(r->getContext()->hasPicture()) << c.what;
    }
}
