// The menu library as it ships: the four files, their pictures and the
// templates' layout, and a contact sheet of every template to look at.
#include "OVHandleImage.h"
#include "OVMenuLibraryParser.h"
#include "PallenorModel.h"

#include "OVUITestSupport.h"

#include <OVUI/OVUIFont.h>

#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <QMap>
#include <QPainter>

#include <map>
#include <set>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One library element as its tag name and attributes, copied into strings so that it outlives the
// reader. The tests look attributes up with at(), which throws on a missing one, so an incomplete
// element cannot pass unnoticed.
struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
};

// Every element with attributes of a shipped library file, in order.
std::vector<Element> readLibrary(const char* file)
{
    std::vector<Element> out;
    xmlTextReaderPtr reader = menulib::openFile(PallenorModel::libraryFilePath(file));
    // A file that cannot be opened gives an empty list; the size assertions on backgrounds, frames
    // and buttons turn that into a failure.
    if (!reader)
        return out;
    while (menulib::nextElementWithAttributes(reader)) {
        Element e;
        // The reader owns this string, so it is copied before the next element is read.
        e.name = reinterpret_cast<const char*>(xmlTextReaderConstName(reader));
        menulib::forEachAttribute(reader, [&](const char* n, const char* v) { e.attributes[n] = v; });
        out.push_back(e);
    }
    xmlFreeTextReader(reader);
    return out;
}

// Base names of every file in the resource tree, with how often each occurs.
QMap<QString, int> baseNames()
{
    // completeBaseName() drops only the last suffix, and folders are ignored: the same name in two
    // folders, or with two suffixes, counts 2.
    QMap<QString, int> names;
    QDirIterator it(OVHandleImage::applicationResourceFolder(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        ++names[QFileInfo(it.next()).completeBaseName()];
    return names;
}

// Asks only for the size, without decoding the picture here. A name that resolves to no path, or
// an unreadable picture, gives an invalid size, which equals none of the expected ones.
QSize pictureSize(const std::string& name)
{
    const std::string path = PallenorModel::getImagePath(name.c_str());
    return path.empty() ? QSize() : QImageReader(QString::fromStdString(path)).size();
}

// Strict comparisons let rectangles share an edge: one from x 0 to 10 and one starting at x 10 do
// not overlap, since 10 < 10 is false.
bool overlap(const COVRectEx& a, const COVRectEx& b)
{
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST(ShippedMenuLibrary, EveryNameResolvesToOnePictureOfItsSize)
{
    const QMap<QString, int> names = baseNames();
    // Pictures are looked up by bare name, so besides its size each name must occur exactly once
    // in the whole resource tree; a second file of that name would make the lookup ambiguous.
    auto expectPicture = [&](const std::string& name, QSize size) {
        SCOPED_TRACE(name);
        EXPECT_EQ(pictureSize(name), size);
        EXPECT_EQ(names.value(QString::fromStdString(name)), 1) << "base name not unique in the resources";
    };

    const std::vector<Element> backgrounds = readLibrary("BackgroundXML");
    ASSERT_GE(backgrounds.size(), 4u);
    for (const Element& e : backgrounds) {
        expectPicture(e.attributes.at("name"), QSize(852, 480));
        // Only a background that declares hasDoubleTypes as "true" must have a second picture,
        // under its own name plus "_4x3".
        if (e.attributes.count("hasDoubleTypes") && e.attributes.at("hasDoubleTypes") == "true")
            expectPicture(e.attributes.at("name") + "_4x3", QSize(768, 576));
    }
    const std::vector<Element> frames = readLibrary("FrameXML");
    ASSERT_GE(frames.size(), 4u);
    for (const Element& e : frames) {
        const COVRectEx r = menulib::parseRect(e.attributes.at("posRect").c_str());
        expectPicture(e.attributes.at("name"), QSize(int(r.w), int(r.h)));
        // The window must lie strictly inside the frame, leaving a border on all four sides. In a
        // frame 260 wide, a window at 15.6 with width 228.8 ends at 244.4 and passes.
        const COVRectEx window = menulib::parseRect(e.attributes.at("thumbnailRect").c_str());
        EXPECT_TRUE(window.x > 0 && window.y > 0 && window.x + window.w < r.w && window.y + window.h < r.h);
    }
    const std::vector<Element> buttons = readLibrary("ButtonXML");
    // Buttons are listed in groups of three. An empty list would also satisfy the remainder check,
    // hence the minimum that follows.
    ASSERT_EQ(buttons.size() % 3, 0u);
    ASSERT_GE(buttons.size(), 3u);
    const char* order[] = {"OVMenuButton_Previous", "OVMenuButton_Play", "OVMenuButton_Next"};
    for (size_t i = 0; i < buttons.size(); ++i) {
        const Element& e = buttons[i];
        // The place in the file decides the expected type: button 4 gives 4 % 3 = 1, so it must be
        // a play button.
        EXPECT_EQ(e.attributes.at("buttonType"), order[i % 3]) << e.attributes.at("name");
        const COVRectEx r = menulib::parseRect(e.attributes.at("posRect").c_str());
        expectPicture(e.attributes.at("name"), QSize(int(r.w), int(r.h)));
    }

    // The templates name only library elements.
    std::set<std::string> known;
    for (const auto* list : {&backgrounds, &frames, &buttons})
        for (const Element& e : *list)
            known.insert(e.attributes.at("name"));
    for (const Element& e : readLibrary("TemplateXML")) {
        // A Template's own name is just its label, and its background attribute is the reference
        // to check; a Frame or Button refers to its library element by name.
        if (e.name == "Template") {
            EXPECT_TRUE(known.count(e.attributes.at("background"))) << e.attributes.at("name");
        } else if (e.name == "Frame" || e.name == "Button") {
            EXPECT_TRUE(known.count(e.attributes.at("name"))) << e.attributes.at("name");
        }
    }
    // These images are not taken from the library lists above, so only their presence and
    // uniqueness are checked, not a size.
    for (const char* designer : {"menu_delete", "menu_pop_back", "menu_pop_up", "menu_pop_down"})
        EXPECT_EQ(names.value(designer), 1) << designer;
}

TEST(ShippedMenuLibrary, TemplatesAreWholeAndInsideTheTitleSafeArea)
{
    // Templates are laid out for 852 x 480; a model of that size keeps them as written.
    auto model = PallenorModel::initWithTemplateSize(COVSizeEx(852, 480));
    ASSERT_DOUBLE_EQ(model->bgImageSize_16x9().w, 852);
    COVList* templates = model->menuTemplateList();
    ASSERT_GE(templates->GetCount(), 8);
    const double W = 852, H = 480;
    // Five per cent is kept free on each side: x runs from 42.6 to 809.4 and y from 24 to 456.
    const COVRectEx safe(W * 0.05, H * 0.05, W * 0.9, H * 0.9);
    // Touching the limit is allowed. At this page size the safe area is tighter than the 8 pixel
    // margin.
    auto inside = [&](const COVRectEx& r) {
        return r.x >= safe.x && r.y >= safe.y && r.x + r.w <= safe.x + safe.w && r.y + r.h <= safe.y + safe.h &&
               r.x >= 8 && r.y >= 8 && r.x + r.w <= W - 8 && r.y + r.h <= H - 8;
    };
    std::map<int, int> perCategory;
    for (int t = 0; t < templates->GetCount(); ++t) {
        COVMenuTemplate* tmpl = model->templateAt(t);
        SCOPED_TRACE(tmpl->getImageID());
        ++perCategory[tmpl->getCategory()];
        // Fatal on a wrong count, because the checks below index buttons 0 to 2 directly.
        ASSERT_EQ(tmpl->getButton()->GetCount(), 3);
        EXPECT_EQ(tmpl->buttonAt(0)->getButtonType(), OV_MENU_BUTTON_PREVIOUS);
        EXPECT_EQ(tmpl->buttonAt(1)->getButtonType(), OV_MENU_BUTTON_PLAY);
        EXPECT_EQ(tmpl->buttonAt(2)->getButtonType(), OV_MENU_BUTTON_NEXT);
        const int frames = tmpl->getFrame()->GetCount();
        // The frame count the template states must agree with the length of its frame list.
        EXPECT_EQ(tmpl->getNuberOfFrame(), frames);
        EXPECT_GE(frames, 1);
        EXPECT_LE(frames, 10);
        EXPECT_STREQ(tmpl->getDescribe(), "add title"); // the Text element was read

        // Frames come first, then the three buttons, so with 4 frames a failure naming shape 5
        // means the play button.
        std::vector<COVRectEx> shapes;
        for (int i = 0; i < frames; ++i) {
            const COVMenuFrame* f = tmpl->frameAt(i);
            const COVRectEx r = f->getFrameRect();
            EXPECT_TRUE(inside(r)) << "frame " << i;
            // The caption stands under the frame, centred on it.
            const COVRectEx c = f->getFontRect();
            // The caption rectangle is relative to its frame, and y grows upwards here: a frame at
            // y 200 with c.y 20 puts the caption's lower edge at 180.
            EXPECT_TRUE(inside(COVRectEx(r.x + c.x, r.y - c.y, c.w, c.h))) << "caption " << i;
            shapes.push_back(r);
        }
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(inside(tmpl->buttonAt(i)->getButtonRect())) << "button " << i;
            shapes.push_back(tmpl->buttonAt(i)->getButtonRect());
        }
        for (size_t a = 0; a < shapes.size(); ++a)
            for (size_t b = a + 1; b < shapes.size(); ++b)
                EXPECT_FALSE(overlap(shapes[a], shapes[b])) << a << " and " << b;

        // The page title: its line stands 15 below the top of its rectangle (y from the top).
        const COVFont font = tmpl->getFont();
        const QSizeF text = OVSizeWithAttributes(QString::fromUtf8(tmpl->getDescribe()),
                                                 OVTextAttributes{menuCaptionFont(font.name, font.size), Qt::white});
        const COVRectEx title = tmpl->getFontRect();
        // Turns the distance from the top into a lower edge measured from the bottom: title.y 30
        // gives 480 - 30 - 15 = 435, and a text 20 high then ends at 455, just inside 456.
        EXPECT_TRUE(inside(COVRectEx(title.x, H - title.y - 15, text.width(), text.height()))) << "page title";
        // Its line, with room above for accents, crosses no line of the picture (a frame's border).
        const QImage picture(QString::fromStdString(PallenorModel::getImagePath(tmpl->getBackground16x9()->getImageID())));
        ASSERT_EQ(picture.size(), QSize(852, 480));
        // Picture rows count downwards, so no flip is needed: title.y 30 and a height of 20 give
        // rows 21 to 45, with 4 rows of room on top.
        const int top = int(title.y + 15 - text.height()) - 4, bottom = int(title.y + 15);
        const int left = int(title.x + title.w / 2 - text.width() / 2), right = int(left + text.width());
        // Mean grey of one row over the width of the centred text. A line running along the row
        // shifts the mean, while a small detail hardly does.
        const auto rowLight = [&](int y) {
            double sum = 0;
            for (int x = left; x < right; ++x)
                sum += qGray(picture.pixel(x, y));
            return sum / (right - left);
        };
        // A thin line differs from the rows on both sides, a step or gradient from at most one by
        // much, so the smaller difference counts. A row of 150 between rows of 200 gives 50 and
        // fails; a step from 200 to 150 gives 0 on one side and passes. Starting at 3 or later
        // keeps y - 3 inside the picture.
        for (int y = std::max(3, top); y <= bottom; ++y) {
            const double here = rowLight(y);
            EXPECT_LT(std::min(std::abs(here - rowLight(y - 3)), std::abs(here - rowLight(y + 3))), 10)
                << "a line at row " << y;
        }
        EXPECT_TRUE(std::strcmp(font.name, "DejaVu Sans") == 0 || std::strcmp(font.name, "Liberation Sans") == 0);
    }
    // A category without templates reads as 0 from the map and fails.
    for (int category = 1; category <= 4; ++category)
        EXPECT_GE(perCategory[category], 2) << category;
}

TEST(ShippedMenuLibrary, ContactSheetOfEveryTemplate)
{
    auto model = PallenorModel::initWithTemplateSize(COVSizeEx(852, 480));
    model->loadImageForTemplateList();
    COVList* templates = model->menuTemplateList();
    const int n = templates->GetCount();
    ASSERT_GT(n, 0);
    const int columns = 3, cellW = 426, cellH = 240, label = 22;
    // Rounds up so that a partly filled last row has room: 8 templates give (8 + 2) / 3 = 3 rows
    // and a sheet of 1278 x 786.
    const int rows = (n + columns - 1) / columns;
    QImage sheet(columns * cellW, rows * (cellH + label), QImage::Format_ARGB32);
    sheet.fill(QColor(34, 34, 34));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setPen(QColor(210, 210, 210));
    for (int t = 0; t < n; ++t) {
        COVMenuTemplate* tmpl = model->templateAt(t);
        const QImage picture = tmpl->getThumbnail();
        EXPECT_FALSE(picture.isNull()) << tmpl->getImageID();
        // Fills row by row: template 4 goes to column 1, row 1, at (426, 262).
        const QRect cell((t % columns) * cellW, (t / columns) * (cellH + label), cellW, cellH);
        p.drawImage(cell.adjusted(4, 4, -4, -4), picture);
        // The label uses the strip below the cell; QRect::bottom() is the cell's last row, which
        // the 4 pixel inset leaves free of the picture.
        p.drawText(QRect(cell.left(), cell.bottom(), cellW, label), Qt::AlignCenter,
                   QStringLiteral("%1 (%2)").arg(QString::fromUtf8(tmpl->getImageID()),
                                                 QString::fromUtf8(menulib::categoryWord(tmpl->getCategory()))));
    }
    // Painting has to be finished before the sheet is read for saving.
    p.end();
    EXPECT_FALSE(ovtest::saveRendering(sheet, "menu-library-contact-sheet").isEmpty());
}

} // namespace
