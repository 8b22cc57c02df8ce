#include "CRetouvoContext.h"
#include "CRetouvoRotationOrder.h"
#include "CRetouvoTextOrder.h"
#include "OVImageView.h"
#include "Retouvo.h"
#include "RetouvoCtrl.h"
#include "RetouvoTestSupport.h"

#include "OVUITestSupport.h"

#include <OVCoreLib/OVUtf8.h>
#include <OVUI/OVUIGeometry.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>

#include <cmath>
#include <cstring>

namespace {

using retouvotest::ScriptedCtrl;

// The preview's reports, and what it is given to draw.
struct RecordingDelegate : OVImageView_Delegate {
    COVRectEx rect{10, 10, 60, 40};
    QImage image;
    QList<COVSizeEx> offsets;
    int doubleClicks = 0;
    COVRectEx OVImageView_Delegate_getDrawRect(OVImageView*) override { return rect; }
    QImage OVImageView_Delegate_getImage(OVImageView*) override { return image; }
    bool OVImageView_Delegate_ChangePostion(const COVSizeEx& offset, OVImageView*) override
    {
        offsets << offset;
        return false;
    }
    void OVImageView_Delegate_doubleClick(OVImageView*) override { ++doubleClicks; }
};

QImage white(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

// The bounding box of the dark pixels, lower-left, in pixels.
COVRectEx inkBox(const QImage& image)
{
    int x0 = image.width(), y0 = image.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    if (x1 < 0)
        return COVRectEx();
    return COVRectEx(x0, image.height() - 1 - y1, x1 - x0 + 1, y1 - y0 + 1);
}

struct TextFixture : ::testing::Test {
    ScriptedCtrl ctrl;
    CRetouvoContext ctx;
    RetouvoView* canvas() const { return ctrl.canvas(); }
    COVRectEx d() const { return canvas()->getDrawImageRect(); }
    // A press (and release) on the canvas at a point relative to the picture's lower-left corner.
    void pressAt(COVPointEx p, bool doubleClick = false)
    {
        const QPointF at = OVFlipPoint(COVPointEx(d().x + p.x, d().y + p.y), canvas()->height());
        if (doubleClick)
            ovtest::doubleClick(canvas(), at);
        else
            ovtest::click(canvas(), at);
    }
    // Places a new caption in add mode and commits it with Return.
    void type(COVPointEx p, const QString& text)
    {
        ctrl.addText();
        pressAt(p);
        ASSERT_TRUE(ctrl.textFieldWidget()->isVisible());
        ctrl.textFieldWidget()->setText(text);
        ovtest::keyPress(ctrl.textFieldWidget(), Qt::Key_Return);
    }
    CRetouvoTextOrder* text(int i) const { return dynamic_cast<CRetouvoTextOrder*>(ctx.getOrderByIndex(i)); }
};

} // namespace

TEST(OVImageView, DragsReportOffsetsAndDoubleClicksANotice)
{
    QWidget parent;
    parent.resize(200, 150);
    RecordingDelegate delegate;
    OVImageView view(&parent);
    view.setDelegate(&delegate);
    view.relayout();
    EXPECT_EQ(view.geometry(), QRect(10, 100, 60, 40)); // lower-left (10, 10) in a 150-high parent
    const auto at = [&](double x, double y) { return OVFlipPoint(COVPointEx(x, y), view.height()); };

    ovtest::mousePress(&view, at(10, 10));
    ovtest::mouseMove(&view, at(10, 10), true);
    ovtest::mouseMove(&view, at(15, 7), true);
    ovtest::mouseRelease(&view, at(15, 7));
    ASSERT_EQ(delegate.offsets.size(), 1);
    EXPECT_EQ(delegate.offsets[0], COVSizeEx(-5, 3));

    ovtest::mousePress(&view, at(20, 20));
    ovtest::mouseMove(&view, at(25, 20), true); // a drag of one event sends nothing
    ovtest::mouseRelease(&view, at(25, 20));
    EXPECT_EQ(delegate.offsets.size(), 1);

    ovtest::click(&view, at(20, 20));
    EXPECT_EQ(delegate.doubleClicks, 0);
    ovtest::doubleClick(&view, at(20, 20));
    EXPECT_EQ(delegate.doubleClicks, 1);
    ovtest::click(&view, at(20, 20)); // the third press is a plain one
    EXPECT_EQ(delegate.doubleClicks, 1);

    // No picture: only the dashed border.
    const QImage shot = ovtest::renderWidget(&view, Qt::white);
    ovtest::saveRendering(shot, "OVImageView-border");
    EXPECT_EQ(ovtest::pixelAt(shot, 2, 0), 0xFF000000u);
    EXPECT_EQ(ovtest::pixelAt(shot, 5, 0), 0xFFFFFFFFu); // the gap after 5 on
    EXPECT_EQ(ovtest::pixelAt(shot, 30, 20), 0xFFFFFFFFu);
}

// A caption a document puts far outside its picture (any number an edit
// order may hold, after turns and flips) gives a frame no widget can have:
// the view is placed at the edge of what a widget can reach.
TEST(OVImageView, AFrameFarOutsideItsParentIsHeldWithinAWidgetsRange)
{
    QWidget parent;
    parent.resize(200, 150);
    RecordingDelegate delegate;
    OVImageView view(&parent);
    view.setDelegate(&delegate);
    const int far = (1 << 24) - 1;
    delegate.rect = COVRectEx(-3.2e9, -3.2e9, 60, 40);
    view.relayout();
    EXPECT_EQ(view.pos(), QPoint(-far, far));
    delegate.rect = COVRectEx(10, 10, 60, 40);
    view.relayout();
    EXPECT_EQ(view.geometry(), QRect(10, 100, 60, 40));
}

TEST_F(TextFixture, ACommittedCaptionRendersWhereItWasTyped)
{
    struct Case {
        const char* name;
        double pictureScale;
    } cases[] = {{"whole picture", 1.0}, {"picture at half its size", 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRetouvoContext context;
        ASSERT_TRUE(ctrl.begin(white(400, 300), &context, c.pictureScale));
        ctrl.setImageText();
        ctrl.addText();
        pressAt({60, 150});
        ctrl.textFieldWidget()->setText("Hello");
        // Where the field draws the string, in canvas points (without the text cursor).
        ctrl.textFieldWidget()->clearFocus();
        const QImage onCanvas =
            ovtest::renderWidget(canvas(), Qt::white).copy(OVFlipRect(d(), canvas()->height()).toRect());
        const COVRectEx typed = inkBox(onCanvas); // picture-relative: the picture is shown at scale 1
        ASSERT_GT(typed.w, 0);
        const COVRectEx field = ctrl.textFieldFrame();
        ovtest::keyPress(ctrl.textFieldWidget(), Qt::Key_Return);
        ASSERT_EQ(context.getOrderCount(), 1);
        auto* order = dynamic_cast<CRetouvoTextOrder*>(context.getOrderByIndex(0));
        ASSERT_NE(order, nullptr);
        EXPECT_STREQ(order->getTextStr(), "Hello");
        EXPECT_DOUBLE_EQ(order->getTextFont().pointSize, 18 / c.pictureScale);
        EXPECT_NEAR(order->getTextDrawLocation().x, (field.x + 2 - d().x) / c.pictureScale, 0.5 / c.pictureScale);
        EXPECT_TRUE(ctrl.saveEnabled());
        EXPECT_FALSE(ctrl.textFieldWidget()->isVisible());
        EXPECT_FALSE(ctrl.isAddText());

        // The caption's ink in the rendered picture lies where the field drew the string.
        const COVRectEx ink = inkBox(ctrl.image());
        ovtest::saveRendering(onCanvas, QString("RetouvoText-typing-%1").arg(c.pictureScale));
        ovtest::saveRendering(ctrl.image(), QString("RetouvoText-typed-%1").arg(c.pictureScale));
        ASSERT_GT(ink.w, 0);
        EXPECT_NEAR(ink.x, typed.x, 2);
        EXPECT_NEAR(ink.y, typed.y, 2);
        EXPECT_NEAR(ink.w, typed.w, 2);
        EXPECT_NEAR(ink.h, typed.h, 2);
        ctrl.windowShouldClose();
    }
}

TEST_F(TextFixture, ClicksTakeUpTheTopmostTextAndDragsMoveIt)
{
    ASSERT_TRUE(ctrl.begin(white(400, 300), &ctx));
    ctrl.setImageText();
    type({50, 100}, "First");
    type({30, 100}, "Second and more"); // starts left of the first and runs over it
    ctrl.refreshTextField();
    ASSERT_EQ(ctx.getOrderCount(), 2);
    ctrl.saveImageContext();
    EXPECT_FALSE(ctrl.saveEnabled());

    // Out of add mode now: a single click where both overlap takes up the last one.
    const COVRectEx second = text(1)->getTextDrawLocation();
    pressAt({60, second.y + second.h / 2});
    EXPECT_EQ(ctrl.editIndex(), 1);
    EXPECT_FALSE(text(1)->getAble());
    EXPECT_TRUE(text(0)->getAble());
    EXPECT_TRUE(ctrl.moveTextView()->isVisible());
    EXPECT_TRUE(ctrl.deleteTextButton()->isEnabled());
    ovtest::saveRendering(ovtest::renderWidget(ctrl.window()), "RetouvoText-preview");

    // The preview reports (-30, 20): it moves by (30, -20), and the text with it once committed.
    const COVRectEx shown = ctrl.textViewShowRect();
    EXPECT_TRUE(ctrl.OVImageView_Delegate_ChangePostion(COVSizeEx(-30, 20), ctrl.moveTextView()));
    EXPECT_EQ(ctrl.textViewShowRect(), OVOffsetRect(shown, 30, -20));
    pressAt({350, 280}); // elsewhere
    EXPECT_TRUE(text(1)->getAble());
    EXPECT_EQ(text(1)->getTextDrawLocation(), OVOffsetRect(second, 30, -20));
    EXPECT_FALSE(ctrl.saveEnabled()); // a drag changes in place
    EXPECT_EQ(ctrl.editIndex(), -1);

    // A double click opens the field over the text; retyping enables Save.
    const COVRectEx moved = text(1)->getTextDrawLocation();
    pressAt({moved.x + 4, moved.y + moved.h / 2}, true);
    ASSERT_TRUE(ctrl.textFieldWidget()->isVisible());
    EXPECT_EQ(ctrl.textFieldWidget()->text(), "Second and more");
    EXPECT_NEAR(ctrl.textFieldFrame().x + 2, moved.x + d().x, 0.5); // the string stands where the text did
    ctrl.textFieldWidget()->setText("Again");
    ctrl.refreshTextField();
    EXPECT_STREQ(text(1)->getTextStr(), "Again");
    EXPECT_TRUE(text(1)->getAble());
    EXPECT_TRUE(ctrl.saveEnabled());
    EXPECT_EQ(ctx.getOrderCount(), 2);
}

TEST_F(TextFixture, AddModeAndEmptyFieldsTakeNothing)
{
    ASSERT_TRUE(ctrl.begin(white(400, 300), &ctx));
    ctrl.setImageText();
    type({50, 100}, "Here");
    ASSERT_EQ(ctx.getOrderCount(), 1);
    // In add mode a click on the text places the field, hides it, and takes nothing up.
    ctrl.addText();
    const COVRectEx r = text(0)->getTextDrawLocation();
    pressAt({r.x + 3, r.y + r.h / 2});
    EXPECT_FALSE(ctrl.textFieldWidget()->isVisible());
    EXPECT_EQ(ctrl.editIndex(), -1);
    EXPECT_TRUE(text(0)->getAble());
    // An empty field commits nothing.
    pressAt({200, 40});
    EXPECT_TRUE(ctrl.textFieldWidget()->isVisible());
    ctrl.refreshTextField();
    EXPECT_EQ(ctx.getOrderCount(), 1);
}

TEST_F(TextFixture, ATextAfterAQuarterTurnIsFoundWhereItStands)
{
    CRetouvoContext context;
    ASSERT_TRUE(ctrl.begin(white(400, 300), &context));
    ctrl.setImageText();
    ctrl.addText();
    pressAt({40, 200});
    ctrl.textFieldWidget()->setText("Turned");
    ctrl.refreshTextField();
    ctrl.addTextClickOk();
    ctrl.loadRotateView();
    ctrl.setImagerotate(1);
    ctrl.rotateOk();
    ASSERT_EQ(context.getOrderCount(), 2);
    ASSERT_EQ(ctrl.image().size(), QSize(300, 400));
    auto* order = dynamic_cast<CRetouvoTextOrder*>(context.getOrderByIndex(0));
    const COVRectEx onTurned = Retouvo_ConvertContextRect(&context, 0, 1, order->getTextDrawLocation());
    EXPECT_LT(onTurned.w, onTurned.h);

    ctrl.setImageText();
    pressAt({onTurned.x + onTurned.w / 2, onTurned.y + onTurned.h / 2});
    EXPECT_EQ(ctrl.editIndex(), 0);
    EXPECT_EQ(ctrl.textViewShowRect(), OVOffsetRect(onTurned, d().x, d().y));
    ovtest::saveRendering(ovtest::renderWidget(ctrl.window()), "RetouvoText-turned-preview");

    // Retyped over the turned picture: the order keeps its unturned shape and renders whole.
    pressAt({onTurned.x + onTurned.w / 2, onTurned.y + onTurned.h / 2}, true);
    ASSERT_TRUE(ctrl.textFieldWidget()->isVisible());
    ctrl.textFieldWidget()->setText("Turned again");
    ctrl.refreshTextField();
    const COVRectEx stored = order->getTextDrawLocation();
    EXPECT_GT(stored.w, stored.h);
    const COVRectEx ink = inkBox(ctrl.image());
    const COVRectEx place = Retouvo_ConvertContextRect(&context, 0, 1, stored);
    EXPECT_GT(ink.h, ink.w);
    EXPECT_GE(ink.y + 1, place.y - 8);
    EXPECT_LE(ink.y + ink.h, place.y + place.h + 8);
    ovtest::saveRendering(ctrl.image(), "RetouvoText-turned");
}

TEST_F(TextFixture, DeleteTextWaitsForSaveOrClosing)
{
    struct Case {
        const char* name;
        bool otherChange;
        int answer;
        int texts;
    } cases[] = {{"no other change: no question, the text comes back", false, 0, 1},
                 {"Save on, OK: the text goes", true, 0, 0},
                 {"Save on, Cancel: the text comes back", true, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedCtrl session;
        session.answer = c.answer;
        CRetouvoContext context;
        auto* caption = new CRetouvoTextOrder;
        CMyOVFont font;
        font.font.setName("DejaVu Sans");
        font.pointSize = 20;
        caption->setTextFont(font);
        caption->setTextStr("Gone?");
        caption->setTextLocation(COVRectEx(50, 100, 80, 28), 3);
        caption->saveImageSize(COVSizeEx(400, 300));
        context.push_backOrder(caption);
        ASSERT_TRUE(session.begin(white(400, 300), &context));
        session.setImageText();
        const COVRectEx where = session.canvas()->getDrawImageRect();
        ovtest::click(session.canvas(), OVFlipPoint(COVPointEx(where.x + 60, where.y + 110), session.canvas()->height()));
        ASSERT_EQ(session.editIndex(), 0);
        session.deleteText();
        EXPECT_FALSE(caption->getAble());
        EXPECT_FALSE(session.saveEnabled());
        if (c.otherChange) {
            session.loadRotateView();
            session.setImagerotate(1);
            session.rotateOk();
        }
        session.windowShouldClose();
        int texts = 0;
        for (int i = 0; i < context.getOrderCount(); ++i)
            if (context.getOrderByIndex(i)->getType() == ImageEditOrderText) {
                ++texts;
                EXPECT_TRUE(context.getOrderByIndex(i)->getAble());
            }
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(session.asked, c.otherChange ? 1 : 0);
    }
}

TEST_F(TextFixture, StylesToggleFromTheStoredMask)
{
    auto* caption = new CRetouvoTextOrder;
    CMyOVFont font;
    font.font.setName("DejaVu Sans");
    font.pointSize = 48; // 24 on the canvas below
    caption->setTextFont(font);
    caption->setTextStr("Style");
    caption->setTextLocation(COVRectEx(50, 100, 160, 56), 3);
    caption->saveImageSize(COVSizeEx(800, 600));
    ctx.push_backOrder(caption);
    ASSERT_TRUE(ctrl.begin(white(400, 300), &ctx, 0.5));
    ctrl.setImageText();
    const auto takeUp = [&] {
        const COVRectEx r = caption->getTextDrawLocation();
        pressAt({(r.x + 10) / 2, (r.y + r.h / 2) / 2});
        ASSERT_EQ(ctrl.editIndex(), 0);
    };
    takeUp();
    EXPECT_EQ(ctrl.sizeBox()->currentText(), "24");
    EXPECT_TRUE(ctrl.boldButton()->isEnabled()); // DejaVu Sans has a bold face

    struct Step {
        int tag;
        unsigned mask;
    } steps[] = {{1, 2u | 0x01000000u}, {1, 4u | 0x01000000u}, {2, 4u | 1u}, {2, 4u | 0x01000000u}};
    for (const Step& s : steps) {
        ctrl.setTextStyle(s.tag);
        EXPECT_EQ(caption->getTextFont().font.style, s.mask) << s.tag;
        EXPECT_DOUBLE_EQ(caption->getTextFont().pointSize, 48); // restyles keep the size
    }
    EXPECT_TRUE(ctrl.saveEnabled());

    // Alpha 0.5 is stored as 0x7F.
    ctrl.textChanged("DejaVu Sans", 24, QColor::fromRgbF(1, 0, 0, 0.5), ctrl.fontTraitMask());
    EXPECT_EQ(caption->getTextFont().font.color, 0x7FFF0000u);

    // A family without a bold face disables Bold.
    ctrl.setFaceTest([](const QString&, int trait) { return trait != 2; });
    ctrl.fontBox()->setCurrentText("DejaVu Sans");
    ctrl.textFontChange();
    EXPECT_FALSE(ctrl.boldButton()->isEnabled());
    EXPECT_TRUE(ctrl.italicButton()->isEnabled());

    // A long family name is cut on a character boundary.
    const QString longName = QString(70, QChar(0x00E9));
    ctrl.textChanged(longName, 24, Qt::black, 0);
    const QByteArray stored(caption->getTextFont().font.name);
    EXPECT_LE(stored.size(), 127);
    EXPECT_TRUE(OVUtf8IsValid(std::string_view(stored.constData(), stored.size())));
    EXPECT_EQ(QString::fromUtf8(stored), longName.left(63));
}

// The face test over the installed fonts: a slanted face is offered as
// Italic whether the font calls it "Italic" or "Oblique".
TEST(RetouvoFaceTest, SlantedAndBoldFacesOfInstalledFamilies)
{
    struct Row {
        const char* family;
        bool bold, italic;
    };
    const Row rows[] = {
        {"DejaVu Sans", true, true},       // "Bold", "Oblique"
        {"DejaVu Sans Mono", true, true},  // "Bold", "Oblique"
        {"Liberation Sans", true, true},   // "Bold", "Italic"
        {"DejaVu Serif", true, true},      // "Bold", "Italic"
        {"No Such Family Here", false, false},
        {"", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.family);
        EXPECT_EQ(RetouvoCtrl::fontIsSupportBold_Italic(QString::fromLatin1(row.family), 2), row.bold);
        EXPECT_EQ(RetouvoCtrl::fontIsSupportBold_Italic(QString::fromLatin1(row.family), 1), row.italic);
    }
}

TEST_F(TextFixture, ChangingTheFamilyWhileTypingChangesNothing)
{
    ASSERT_TRUE(ctrl.begin(white(400, 300), &ctx));
    ctrl.setImageText();
    ctrl.addText();
    pressAt({50, 100});
    ctrl.textFieldWidget()->setText("New");
    const QFont before = ctrl.textFieldWidget()->font();
    ctrl.setFaceTest([](const QString&, int) { return false; });
    ctrl.fontBox()->setCurrentText("Liberation Sans");
    ctrl.textFontChange();
    EXPECT_EQ(ctrl.textFieldWidget()->font(), before);
    EXPECT_EQ(ctx.getOrderCount(), 0);
    EXPECT_FALSE(ctrl.boldButton()->isEnabled());
}

TEST_F(TextFixture, ATakenUpTextStaysOnThePictureWhenTheWindowResizes)
{
    ASSERT_TRUE(ctrl.begin(white(400, 300), &ctx));
    ctrl.setImageText();
    type({50, 100}, "Stay");
    ctrl.refreshTextField();
    const COVRectEx placed = text(0)->getTextDrawLocation();
    pressAt({placed.x + 4, placed.y + placed.h / 2});
    ASSERT_EQ(ctrl.editIndex(), 0);
    const COVRectEx before = d();
    ctrl.window()->resize(ctrl.window()->width() + 200, ctrl.window()->height() + 160);
    ovtest::processEvents();
    ASSERT_NE(d().x, before.x); // the picture moved on the canvas
    EXPECT_EQ(ctrl.textViewShowRect(), OVOffsetRect(placed, d().x, d().y));
    EXPECT_EQ(ctrl.moveTextView()->geometry().topLeft(),
              OVFlipRect(ctrl.OVImageView_Delegate_getDrawRect(nullptr), canvas()->height()).toRect().topLeft());
    ctrl.addTextClickOk();
    EXPECT_EQ(text(0)->getTextDrawLocation(), placed);
}

namespace {

// The top-left corner of the red pixels, in the picture's pixels from its top-left; (-1, -1) without any.
QPoint redTopLeft(const QImage& image)
{
    int x0 = image.width(), y0 = image.height();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qRed(c) > 160 && qGreen(c) < 110 && qBlue(c) < 110) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
            }
        }
    return x0 == image.width() ? QPoint(-1, -1) : QPoint(x0, y0);
}

} // namespace

// A caption stands at one place while typed, taken up, after a drag, after
// OK and in the rendered frames, whatever the size and the picture's decode
// size. Places are compared in canvas pixels over the picture.
TEST_F(TextFixture, ACaptionIsDrawnWhereItWasPutInEveryState)
{
    struct Case {
        int size;
        double pictureScale; // the editor's picture: the 1600 pixel photo decoded at this scale
    } cases[] = {{18, 1.0}, {18, 0.5}, {48, 1.0}, {48, 0.5}};
    const QImage photo = white(1600, 1200);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << ", decoded at " << c.pictureScale);
        CRetouvoContext context;
        const QImage decoded = photo.scaled(photo.size() * c.pictureScale);
        ASSERT_TRUE(ctrl.begin(decoded, &context, c.pictureScale));
        const double S = ctrl.canvasScale();
        ASSERT_LT(S, 1.0); // the canvas shows the picture smaller than the photo
        const auto onCanvas = [&] {
            ovtest::processEvents();
            const QImage shot = ovtest::renderWidget(canvas(), Qt::white);
            return redTopLeft(shot.copy(OVFlipRect(d(), canvas()->height()).toRect()));
        };
        const auto takeUp = [&] {
            const COVRectEx r = dynamic_cast<CRetouvoTextOrder*>(context.getOrderByIndex(0))->getTextDrawLocation();
            pressAt({(r.x + 4) * S, (r.y + r.h / 2) * S});
            ASSERT_EQ(ctrl.editIndex(), 0);
        };
        ctrl.setImageText();
        ctrl.addText();
        pressAt({120, 150});
        ctrl.textFieldWidget()->setText("Held");
        ovtest::keyPress(ctrl.textFieldWidget(), Qt::Key_Return);
        ASSERT_EQ(context.getOrderCount(), 1);
        takeUp();
        ctrl.textChanged("DejaVu Sans", c.size, Qt::red, 0);
        pressAt({5, 5}); // elsewhere: committed
        const QPoint committed = onCanvas();
        ASSERT_NE(committed, QPoint(-1, -1));

        takeUp();
        ASSERT_TRUE(ctrl.moveTextView()->isVisible());
        const QPoint takenUp = onCanvas();
        EXPECT_NEAR(takenUp.x(), committed.x(), 2);
        EXPECT_NEAR(takenUp.y(), committed.y(), 2);

        // Dragged by (40, 30) down and right with the mouse on the preview.
        OVImageView* preview = ctrl.moveTextView();
        const QPointF grab(preview->width() / 2.0, preview->height() / 2.0);
        ovtest::mousePress(preview, grab);
        ovtest::mouseMove(preview, grab, true);
        ovtest::mouseMove(preview, grab + QPointF(40, 30), true);
        ovtest::mouseRelease(preview, grab + QPointF(40, 30));
        const QPoint put = committed + QPoint(40, 30);
        const QPoint dragged = onCanvas();
        EXPECT_NEAR(dragged.x(), put.x(), 2);
        EXPECT_NEAR(dragged.y(), put.y(), 2);
        ovtest::saveRendering(ovtest::renderWidget(ctrl.window()),
                              QString("RetouvoText-dragged-%1-%2").arg(c.size).arg(c.pictureScale));

        ctrl.addTextClickOk();
        const QPoint afterOk = onCanvas();
        EXPECT_NEAR(afterOk.x(), put.x(), 2);
        EXPECT_NEAR(afterOk.y(), put.y(), 2);

        // Opened for typing again: the field draws the string at the same place.
        ctrl.setImageText();
        const COVRectEx r = dynamic_cast<CRetouvoTextOrder*>(context.getOrderByIndex(0))->getTextDrawLocation();
        pressAt({(r.x + 4) * S, (r.y + r.h / 2) * S}, true);
        ASSERT_TRUE(ctrl.textFieldWidget()->isVisible());
        ctrl.textFieldWidget()->clearFocus();
        const QPoint typed = onCanvas();
        EXPECT_NEAR(typed.x(), put.x(), 2);
        EXPECT_NEAR(typed.y(), put.y(), 2);
        ovtest::saveRendering(ovtest::renderWidget(ctrl.window()),
                              QString("RetouvoText-retyping-%1-%2").arg(c.size).arg(c.pictureScale));
        ctrl.addTextClickOk();

        // The frames the render makes from the photo at two decode sizes.
        for (const double frameScale : {1.0, 0.25}) {
            SCOPED_TRACE(testing::Message() << "frame at " << frameScale);
            int error = 0;
            const QImage frame =
                Retouvo_CreateImageByContext(photo.scaled(photo.size() * frameScale), &context, &error, frameScale);
            ASSERT_EQ(error, -1);
            const QPoint ink = redTopLeft(frame);
            ASSERT_NE(ink, QPoint(-1, -1));
            const double k = S / frameScale; // frame pixels to canvas pixels
            EXPECT_NEAR(ink.x() * k, put.x(), 2 + k);
            EXPECT_NEAR(ink.y() * k, put.y(), 2 + k);
        }
        ctrl.windowShouldClose();
    }
}

// A caption that runs past the picture's right edge shows only over the
// picture, taken up (selected) as well as committed: nothing of it lands on
// the canvas around the picture.
TEST_F(TextFixture, ACaptionIsClippedToThePictureInEveryState)
{
    CRetouvoContext context;
    ASSERT_TRUE(ctrl.begin(white(1600, 1200), &context, 1.0));
    const double S = ctrl.canvasScale();
    ctrl.setImageText();
    ctrl.addText();
    pressAt({d().w - 40, 150});
    ctrl.textFieldWidget()->setText("A caption far too long");
    ovtest::keyPress(ctrl.textFieldWidget(), Qt::Key_Return);
    ASSERT_EQ(context.getOrderCount(), 1);
    const auto takeUp = [&] {
        const COVRectEx r = dynamic_cast<CRetouvoTextOrder*>(context.getOrderByIndex(0))->getTextDrawLocation();
        pressAt({(r.x + 4) * S, (r.y + r.h / 2) * S});
        ASSERT_EQ(ctrl.editIndex(), 0);
    };
    takeUp();
    ctrl.textChanged("DejaVu Sans", 48, Qt::red, 0);
    // Red pixels inside the picture and outside it.
    const auto redPixels = [&](bool inside) {
        ovtest::processEvents();
        const QImage shot = ovtest::renderWidget(canvas(), Qt::white);
        const QRect picture = OVFlipRect(d(), canvas()->height()).toRect();
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb c = shot.pixel(x, y);
                const bool red = qRed(c) > 160 && qGreen(c) < 110 && qBlue(c) < 110;
                n += red && picture.adjusted(-1, -1, 1, 1).contains(x, y) == inside ? 1 : 0;
            }
        return n;
    };
    struct State {
        const char* name;
        std::function<void()> enter;
        bool selected;
    };
    const State states[] = {{"committed", [&] { pressAt({5, 5}); }, false}, {"taken up", takeUp, true}};
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        state.enter();
        EXPECT_EQ(ctrl.moveTextView()->isVisible(), state.selected);
        EXPECT_GT(redPixels(true), 50) << "the caption does not show";
        EXPECT_EQ(redPixels(false), 0) << "the caption runs onto the canvas";
        ovtest::saveRendering(ovtest::renderWidget(ctrl.window()),
                              QStringLiteral("RetouvoText-clipped-%1").arg(state.selected ? "selected" : "committed"));
    }
}
