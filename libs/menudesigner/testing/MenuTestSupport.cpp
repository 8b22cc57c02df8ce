/*
 * Builds what the designer's tests read: a resource folder found through ZIDORAZI_RESOURCES, XML
 * libraries with the pictures they name, a WAV tone and a list of titles. A ScopedResources comes
 * first, because both library writers put their files under its root, in the Pallenor folder it
 * makes. A name in the XML and the PNG's base name have to match, so they change together. The
 * variable belongs to the whole process, so scopes that overlap must end in the reverse order of
 * their start.
 */
#include "MenuTestSupport.h"

#include "StereoWav.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

// The old value is copied before setenv, which may invalidate the pointer getenv gave. m_hadOld is
// kept apart from m_old because a variable set to an empty string differs from one not set.
ScopedResources::ScopedResources()
{
    m_root = QString::fromStdString(zido::test::makeTempFolder("resources"));
    QDir(m_root).mkpath("Pallenor");
    if (const char* old = std::getenv("ZIDORAZI_RESOURCES")) {
        m_old = old;
        m_hadOld = true;
    }
    // setenv copies the value, so the temporary byte array may end with this statement.
    setenv("ZIDORAZI_RESOURCES", m_root.toUtf8().constData(), 1);
}

// Restores the variable only; the folder is not removed here.
ScopedResources::~ScopedResources()
{
    if (m_hadOld)
        setenv("ZIDORAZI_RESOURCES", m_old.c_str(), 1);
    else
        unsetenv("ZIDORAZI_RESOURCES");
}

// With a null format Qt picks the file format from the path's suffix, so relativePath then needs
// one, such as ".png".
QString ScopedResources::addPicture(const QString& relativePath, const QImage& image, const char* format)
{
    const QString path = m_root + "/" + relativePath;
    QDir().mkpath(QFileInfo(path).path());
    image.save(path, format);
    return path;
}

// Rounds to the nearest whole frame: 0.5 s at 44100 Hz gives 22050 frames. The length must not be
// negative, since the count is unsigned. Both channels carry the same 440 Hz sample, with a peak
// of 3000 out of 32767.
std::string writeWav(const std::string& path, double seconds)
{
    const uint32_t rate = zido::test::kWavRate;
    const uint32_t frames = static_cast<uint32_t>(std::llround(seconds * rate));
    zido::test::writeStereoWav(path, frames, [rate](uint32_t i) {
        const auto s = static_cast<int16_t>(3000 * std::sin(2 * M_PI * 440.0 * i / rate));
        return std::pair{s, s};
    });
    return path;
}

FakeVideoInfo::FakeVideoInfo(int count)
{
    setCount(count);
}

// Rebuilds the whole list, so pointers taken earlier from GetVideoName are no longer valid.
void FakeVideoInfo::setCount(int count)
{
    m_names.clear();
    for (int i = 0; i < count; ++i)
        m_names.push_back("Title " + std::to_string(i));
}

// The pointer belongs to m_names and lasts until the next setCount or the object's end. An index
// out of range gives null.
const char* FakeVideoInfo::GetVideoName(int i)
{
    return i >= 0 && i < static_cast<int>(m_names.size()) ? m_names[i].c_str() : nullptr;
}

QImage FakeVideoInfo::GetVideoThumbnail(int i)
{
    if (i < 0 || i >= static_cast<int>(m_names.size()))
        return QImage();
    // The hue advances by 47 degrees a title and wraps at 360: title 1 has 47, title 8 has 376 -
    // 360 = 16. As 47 and 360 share no factor, no hue returns before title 360.
    QImage image(64, 36, QImage::Format_ARGB32);
    image.fill(QColor::fromHsv((i * 47) % 360, 200, 220));
    return image;
}

// Writes the template file only, without background, frame or button libraries, so the element
// lists have nothing to read.
void writeTemplateLibrary(ScopedResources& resources, int frames, int perPage)
{
    std::string xml = "<?xml version=\"1.0\"?><TemplateList><TemplateInfo defaultTemplateIndex=\"0\"/>"
                      "<Template name=\"Test\" pixelAspect=\"16x9\" background=\"TestBg\" numberOfFrame=\"" +
                      std::to_string(perPage) + "\" category=\"Cartoon\">";
    // Four frames a row at x 60, 250, 440 and 630, the first row at y 260 and later ones at 110.
    // Frame 8 would land exactly on frame 4, so use at most eight. The serial number, which is the
    // z-order, starts as the index.
    for (int i = 0; i < frames; ++i)
        xml += "<Frame name=\"TestFrame\" posRect=\"" + std::to_string(60 + 190 * (i % 4)) + ", " +
               std::to_string(i < 4 ? 260 : 110) +
               ", 170, 110,\" thumbnailRect=\"10, 9, 150, 92,\" thumbnailIndex=\"-1\" visible=\"true\" serialNumber=\"" +
               std::to_string(i) + "\" font=\"DejaVu Sans, 0xffffffff, 16, 0,\" describe=\"add text\"/>";
    // Tests reach the buttons by position in this order: 0 is previous, 1 play, 2 next.
    const char* types[] = {"OVMenuButton_Previous", "OVMenuButton_Play", "OVMenuButton_Next"};
    for (int i = 0; i < 3; ++i)
        xml += std::string("<Button name=\"TestButton\" buttonType=\"") + types[i] + "\" posRect=\"" +
               std::to_string(338 + 64 * i) + ", 32, 48, 48,\" visible=\"true\"/>";
    xml += "<Text font=\"DejaVu Sans, 0xffffffff, 28, 0,\" posRect=\"356, 50, 140, 36,\" caption=\"add title\"/>"
           "</Template></TemplateList>";
    const std::string folder = resources.root().toStdString() + "/Pallenor/";
    zido::test::writeFile(folder + "TemplateXML.xml", xml);
    QImage bg(852, 480, QImage::Format_RGB32);
    bg.fill(QColor(20, 40, 90));
    resources.addPicture("Pallenor/TestBg.png", bg);
    QImage frame(170, 110, QImage::Format_ARGB32);
    // One flat colour, which the canvas tests look for as (230, 200, 80) when they check that a
    // frame was drawn.
    frame.fill(QColor(230, 200, 80));
    resources.addPicture("Pallenor/TestFrame.png", frame);
    QImage button(48, 48, QImage::Format_ARGB32);
    button.fill(QColor(200, 30, 30));
    resources.addPicture("Pallenor/TestButton.png", button);
}

// Names and categories enter the XML as they are, so they must not hold characters that XML
// reserves, such as an ampersand or a quote.
void writeTestLibrary(ScopedResources& resources, const std::vector<TestTemplate>& templates)
{
    std::string xml = "<?xml version=\"1.0\"?><TemplateList><TemplateInfo defaultTemplateIndex=\"0\"/>";
    const char* types[] = {"OVMenuButton_Previous", "OVMenuButton_Play", "OVMenuButton_Next"};
    for (const TestTemplate& t : templates) {
        xml += "<Template name=\"" + t.name + "\" pixelAspect=\"16x9\" background=\"BgA\" hasDoubleTypes=\"true\" "
               "numberOfFrame=\"" + std::to_string(t.perPage) + "\" category=\"" + t.category + "\">";
        // Rows go down by 120, leaving 10 between frames 110 high: frame 5 stands at x 250, y 180.
        for (int i = 0; i < t.frames; ++i)
            xml += "<Frame name=\"FrameA\" posRect=\"" + std::to_string(60 + 190 * (i % 4)) + ", " +
                   std::to_string(300 - 120 * (i / 4)) +
                   ", 170, 110,\" thumbnailRect=\"10, 9, 150, 92,\" thumbnailIndex=\"-1\" visible=\"true\" "
                   "serialNumber=\"" + std::to_string(i) + "\" font=\"DejaVu Sans, 0xffffffff, 16, 0,\" describe=\"add text\"/>";
        for (int i = 0; i < 3; ++i)
            xml += std::string("<Button name=\"BtnA") + std::to_string(i) + "\" buttonType=\"" + types[i] +
                   "\" posRect=\"" + std::to_string(338 + 64 * i) + ", 32, 48, 48,\" visible=\"true\"/>";
        xml += "<Text font=\"DejaVu Sans, 0xffffffff, 28, 0,\" posRect=\"356, 50, 140, 36,\" caption=\"add title\"/>"
               "</Template>";
    }
    xml += "</TemplateList>";
    const std::string folder = resources.root().toStdString() + "/Pallenor/";
    zido::test::writeFile(folder + "TemplateXML.xml", xml);
    zido::test::writeFile(folder + "BackgroundXML.xml",
                          "<BackgroundList><Background name=\"BgA\" hasDoubleTypes=\"true\" pixAspect=\"OVPix_Aspect_16x9\"/>"
                          "<Background name=\"BgB\" hasDoubleTypes=\"false\" pixAspect=\"OVPix_Aspect_16x9\"/></BackgroundList>");
    zido::test::writeFile(folder + "FrameXML.xml",
                          "<FrameList><Frame name=\"FrameA\" posRect=\"0, 0, 170, 110,\" thumbnailRect=\"10, 9, 150, 92,\"/>"
                          "<Frame name=\"FrameB\" posRect=\"0, 0, 200, 120,\" thumbnailRect=\"12, 10, 176, 100,\"/></FrameList>");
    std::string buttons = "<ButtonList>";
    // Group 0 makes BtnA0 to BtnA2 with rectangles of 40 x 40, group 1 makes BtnB0 to BtnB2 with
    // 48 x 48; the types follow the same order in both.
    for (int g = 0; g < 2; ++g)
        for (int i = 0; i < 3; ++i)
            buttons += std::string("<Button name=\"Btn") + (g ? "B" : "A") + std::to_string(i) + "\" buttonType=\"" +
                       types[i] + "\" posRect=\"0, 0, " + std::to_string(40 + 8 * g) + ", " + std::to_string(40 + 8 * g) +
                       ",\" visible=\"true\"/>";
    zido::test::writeFile(folder + "ButtonXML.xml", buttons + "</ButtonList>");
    auto picture = [&](const QString& name, int w, int h, QColor colour) {
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(colour);
        resources.addPicture("Pallenor/" + name + ".png", image);
    };
    picture("BgA", 852, 480, QColor(20, 40, 90));
    // The 4:3 picture of BgA has the same name with the suffix _4x3; BgB, with hasDoubleTypes
    // false, gets none.
    picture("BgA_4x3", 768, 576, QColor(90, 40, 20));
    picture("BgB", 852, 480, QColor(30, 90, 30));
    picture("FrameA", 170, 110, QColor(230, 200, 80));
    picture("FrameB", 200, 120, QColor(80, 200, 230));
    for (int i = 0; i < 3; ++i) {
        picture(QStringLiteral("BtnA%1").arg(i), 48, 48, QColor(200, 30, 30));
        picture(QStringLiteral("BtnB%1").arg(i), 48, 48, QColor(30, 30, 200));
    }
}
