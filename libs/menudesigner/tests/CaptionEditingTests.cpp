// Caption editing on the canvas and the caption editor itself.
#include "CanvasTestSupport.h"

#include "OVUI/OVUIGeometry.h"
#include "OVKeyboardWalk.h"
#include "OVUITestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Double-clicks frame i's caption and answers the editor's panel.
OVMenuTextEditView* editCaption(CanvasFixture& fx, int i)
{
    ovtest::doubleClick(fx.canvas(), fx.centre(fx.canvas()->captionViewRect(i)));
    // The panel comes back whether or not the double-click opened it, so callers check isHidden()
    // themselves.
    return fx.canvas()->menuTextEditControl()->view();
}

// Stands in for typing into an editor that is already open. QLineEdit::setText() is not an edit by
// the user, so the control's textDidChange() has to be called by hand to carry the text to the
// canvas. The helper picks no target: the text goes to the caption that was double-clicked last.
void typeCaption(CanvasFixture& fx, const QString& text)
{
    fx.canvas()->menuTextEditControl()->textInput()->setText(text);
    fx.canvas()->menuTextEditControl()->textDidChange();
}

TEST(MenuCaptionEditing, EnlargedCaptionHitBox)
{
    CanvasFixture fx;
    // A caption 60 x 12: hit in the 100 x 30 box reaching 40 to its left.
    const COVRectEx k = fx.frame(1)->getFontRect();
    // x stays as the fixture laid it out; the offsets in the table are measured from the caption's
    // rectangle in the view, so its place on the page does not matter.
    fx.frame(1)->setFontRect(COVRectEx(k.x, 12, 60, 12));
    const COVRectEx c = fx.canvas()->captionViewRect(1);
    struct Case {
        double dx, dy; // from the caption's lower-left corner
        bool hit;
    };
    // The box is half open on both axes: -40 and 0 are inside, 60 and 30 are outside. So 59.9 and
    // 29.9 hit while 60 and 30 miss, and -40.1 or -0.1 fall just short of the near edges.
    const Case cases[] = {{0, 0, true},     {-40, 0, true},   {59.9, 29.9, true}, {-40, 29.9, true},
                          {30, 20, true},   {-40.1, 5, false}, {60, 5, false},    {10, 30, false},
                          {10, -0.1, false}};
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.dx << ", " << t.dy);
        // A miss has to read 1000. Without the reset it could read the 1 that an earlier hit left
        // in the shared state.
        OVMenuDesignerState::resetForTests();
        // The call is a query with a side effect: on a hit it also writes the frame's number into
        // both selection indexes, which the next two lines read.
        EXPECT_EQ(fx.canvas()->_mouseUnderText(COVPointEx(c.x + t.dx, c.y + t.dy)), t.hit);
        EXPECT_EQ(OVMenuDesignerState::shared().selectedDescribeIndex, t.hit ? 1 : 1000);
        EXPECT_EQ(OVMenuDesignerState::shared().selectedIndex, t.hit ? 1 : 1000);
    }
}

TEST(MenuCaptionEditing, DoubleClickOpensTheEditorOverTheCaption)
{
    CanvasFixture fx;
    OVMenuTextEditView* panel = editCaption(fx, 2);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(fx.canvas()->selectedIndex(), 2);
    // For a frame the canvas's selection and the edited caption carry the same number. They part
    // for the page title further down, where the selection is 1000 and the edited caption is
    // -1000.
    EXPECT_EQ(OVMenuDesignerState::shared().selectedDescribeIndex, 2);
    // The field is filled from the frame's caption on opening, so the user edits the existing text
    // and does not start from an empty field.
    EXPECT_EQ(fx.canvas()->menuTextEditControl()->textInput()->text(), "Title 2");
    fx.render("menu-caption-editor-open");
    // A press on the panel's own background (its margin) keeps it open.
    ovtest::mousePress(panel, QPointF(2, panel->height() / 2));
    EXPECT_FALSE(panel->isHidden());
    // The next press hides it again.
    ovtest::mousePress(fx.canvas(), fx.at(5, 5));
    EXPECT_TRUE(panel->isHidden());

    // The page title: the selection names nothing, the edited caption the title.
    ovtest::doubleClick(fx.canvas(), fx.centre(fx.canvas()->titleViewRect()));
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(fx.canvas()->selectedIndex(), 1000);
    EXPECT_EQ(OVMenuDesignerState::shared().selectedDescribeIndex, -1000);
    // The same panel and field serve frames and title, so the field must have been reloaded:
    // "Title 2" from the first half would show here otherwise.
    EXPECT_EQ(fx.canvas()->menuTextEditControl()->textInput()->text(), "add title");
}

// Return and Escape end the caption editor as a press outside it does,
// from its text field and from its buttons; the typed caption stays and the
// canvas has the keyboard again. Other keys leave it open.
TEST(MenuCaptionEditing, ReturnAndEscapeEndTheEditor)
{
    // The rows differ in where the focus is and which key ends the editing; the typed "x" and the
    // expected caption are the same for each of them.
    struct Case {
        const char* name;
        int tabs; // from the text field
        Qt::Key key;
        bool closes;
    };
    const Case cases[] = {{"Return in the field", 0, Qt::Key_Return, true},
                          {"Enter in the field", 0, Qt::Key_Enter, true},
                          {"Escape in the field", 0, Qt::Key_Escape, true},
                          {"Escape on a button", 2, Qt::Key_Escape, true},
                          {"Delete in the field", 0, Qt::Key_Delete, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new canvas per row, because a row changes the caption and may close the panel.
        CanvasFixture fx;
        QWidget* window = fx.canvas()->window();
        window->show();
        // Keyboard focus in Qt belongs to the active window, so the window is shown and activated
        // before the editor opens and takes the focus.
        QApplication::setActiveWindow(window);
        OVMenuTextEditView* panel = editCaption(fx, 2);
        ASSERT_FALSE(panel->isHidden());
        QLineEdit* field = fx.canvas()->menuTextEditControl()->textInput();
        EXPECT_EQ(window->focusWidget(), field);
        // End puts the cursor behind "Title 2" and drops any selection, so the x is appended and
        // gives "Title 2x". It also makes the Delete row harmless: nothing stands after the cursor
        // for it to remove.
        ovtest::typeKey(window, Qt::Key_End);
        ovtest::typeKey(window, Qt::Key_X);
        for (int i = 0; i < c.tabs; ++i)
            ovtest::typeKey(window, Qt::Key_Tab);
        // The key is addressed to the window and not to the field, because after two Tabs the
        // focus is on a button.
        ovtest::typeKey(window, c.key);
        EXPECT_EQ(panel->isHidden(), c.closes);
        // The caption was stored as it was typed, so Escape does not bring back "Title 2": closing
        // is no undo. The frame holds its caption as UTF-8.
        EXPECT_EQ(QString::fromUtf8(fx.frame(2)->getDescribe()), QStringLiteral("Title 2x"));
        EXPECT_EQ(fx.canvas()->selectedIndex(), 2);
        // The focus is compared for the closing rows alone; after Delete the editor is still open
        // and the canvas has no claim to the keyboard.
        if (c.closes)
            EXPECT_EQ(window->focusWidget(), fx.canvas());
        window->hide();
    }
}

TEST(MenuCaptionEditing, ASelectionResetFromOutsideEndsTheEditing)
{
    // Five titles: two pages. The editor is open on frame 2 when the page changes.
    CanvasFixture fx(5);
    OVMenuTextEditView* panel = editCaption(fx, 2);
    // The font panel is opened too, so that the page change has two panels to put away.
    fx.canvas()->showFontPanel();
    fx.control->nextBtn();
    EXPECT_EQ(fx.model->currentPage, 2);
    EXPECT_TRUE(panel->isHidden());
    EXPECT_TRUE(fx.canvas()->fontPanel()->isHidden());
    // Ending the edit from outside writes nothing into the title: it still has its default text
    // and not the "Title 2" that stood in the field.
    EXPECT_STREQ(fx.page()->getDescribe(), "add title");
}

TEST(MenuCaptionEditing, EditorPlacementLimits)
{
    // Each row moves frame 0 to a place where one of the placement rules takes effect. NAN in x
    // means that no limit applies and the loop derives the value from the caption.
    struct Case {
        const char* name;
        double frameX, frameY;
        double x, y; // expected view origin of the panel; NAN: computed from the caption
    };
    const Case cases[] = {
        {"left of the page: x held at the area's left", -60, 200, 0, NAN},
        {"far right: x held at 424", 600, 200, 424, NAN},
        {"near the bottom: the panel goes above the caption", 200, 40, NAN, NAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasFixture fx;
        COVMenuFrame* f = fx.frame(0);
        const COVRectEx r = f->getFrameRect();
        // The frame is moved but keeps its size. Its caption rectangle is relative to the frame,
        // so the caption moves along with it.
        f->setFrameRect(COVRectEx(c.frameX, c.frameY, r.w, r.h));
        const COVRectEx k = f->getFontRect();
        OVMenuTextEditView* panel = editCaption(fx, 0);
        // Widget geometry counts y downwards from the top, frames count it upwards from the
        // bottom. The panel's rectangle is turned over within the canvas height so that both can
        // be compared.
        const COVRectEx placed = OVUnflipRect(QRectF(panel->geometry()), fx.canvas()->height());
        // The panel's origin normally lies 107 below frameY - k.y. With frameY 200 that is 93 -
        // k.y. With frameY 40 it is -67 - k.y, below the page, so 107 + k.h is added back and the
        // panel starts at 40 - k.y + k.h, above the caption.
        double y = c.frameY - k.y - 107;
        if (y < 0)
            y += 107 + k.h;
        const double x = std::isnan(c.x) ? int(c.frameX + k.x) : c.x;
        // One unit of tolerance covers the rounding of a widget's geometry to whole pixels.
        EXPECT_NEAR(placed.x, x, 1.0);
        EXPECT_NEAR(placed.y, y, 1.0);
        EXPECT_GE(placed.y, 0);
        // c is a reference into cases, so the pointer difference is the row number and the
        // pictures are numbered 0 to 2.
        fx.render(QStringLiteral("menu-caption-editor-place-%1").arg(&c - cases));
    }
}

TEST(MenuCaptionEditing, TypedTextAndTheLengthLimit)
{
    CanvasFixture fx;
    editCaption(fx, 1);
    // 126 characters is the longest text that is accepted, 127 the first that is refused.
    typeCaption(fx, QString(126, QChar('a')));
    EXPECT_EQ(std::string(fx.frame(1)->getDescribe()), std::string(126, 'a'));
    // Typing takes the default mark off the frame.
    EXPECT_FALSE(fx.frame(1)->IsDefaultFrame());
    EXPECT_TRUE(fx.control->menuDataChanged());
    // The caption box follows the text.
    const COVFont font = fx.frame(1)->getFont();
    // The expected width comes from the model's own measuring with the same font, frame and text,
    // so the check does not depend on the metrics of the installed fonts.
    const COVRectEx expected =
        fx.model->setRectFromFontSize(int(font.size), font.name, fx.frame(1)->getFrameRect(), fx.frame(1)->getDescribe());
    EXPECT_DOUBLE_EQ(fx.frame(1)->getFontRect().w, expected.w);

    // The flag is cleared so that the check after the refused text shows a new change and not the
    // one from the first typing.
    fx.control->setMenuDataIsChanged(false);
    // A text that is too long is refused whole, not cut: the frame keeps its 126 a's and takes
    // none of the b's. The document is marked changed all the same.
    typeCaption(fx, QString(127, QChar('b')));
    EXPECT_EQ(std::string(fx.frame(1)->getDescribe()), std::string(126, 'a'));
    EXPECT_TRUE(fx.control->menuDataChanged());

    // The page title keeps its middle and its line and takes the new size,
    // growing and shrinking to both sides.
    ovtest::doubleClick(fx.canvas(), fx.centre(fx.canvas()->titleViewRect()));
    const COVRectEx before = fx.page()->getFontRect();
    const double middle = before.x + before.w / 2;
    // Long, short, long: the box has to shrink once and grow again without drifting. A box at 100
    // with width 80 has its middle at 140; at width 200 it must start at 40.
    for (const char* typed : {"A much longer page title", "A", "A much longer page title"}) {
        SCOPED_TRACE(typed);
        typeCaption(fx, typed);
        EXPECT_STREQ(fx.page()->getDescribe(), typed);
        const COVRectEx now = fx.page()->getFontRect();
        EXPECT_NEAR(now.x + now.w / 2, middle, 0.5);
        EXPECT_EQ(now.y, before.y);
    }
    EXPECT_FALSE(fx.page()->IsDefaultDescribe());
    // The last text typed is the long one, so the box ends wider than it was for the default
    // title.
    EXPECT_GT(fx.page()->getFontRect().w, before.w);
    fx.render("menu-caption-typed");
}

TEST(MenuCaptionEditing, ColourSizeAndFontChoices)
{
    CanvasFixture fx;
    editCaption(fx, 0);
    fx.canvas()->_selectedNewColor(QColor::fromRgbF(1, 0.5, 0, 1));
    // The colour is packed as alpha, red, green, blue. Green 0.5 of 255 is 127.5 and is stored as
    // 0x7F, not rounded up to 0x80.
    EXPECT_EQ(fx.frame(0)->getFont().color, 0xFFFF7F00u);

    // The size pop-up: the canvas reads the editor's size.
    QComboBox* sizes = fx.canvas()->menuTextEditControl()->sizePopUp();
    sizes->setCurrentIndex(sizes->findText("24"));
    // Setting the index in code does not emit activated(), which Qt keeps for the user's choice,
    // so the handler is called directly.
    fx.canvas()->menuTextEditControl()->fontSizeChanged(sizes);
    EXPECT_EQ(fx.frame(0)->getFont().size, 24u);

    // A family name too long for its field is cut on a character boundary.
    QFont chosen(QString(100, QChar(0x0100)));
    chosen.setPixelSize(30);
    // U+0100 takes two bytes in UTF-8, so the name needs 200 bytes. 63 whole characters make the
    // 126 bytes expected below; a 64th would need 128.
    fx.canvas()->changeFont(chosen);
    const COVFont font = fx.frame(0)->getFont();
    EXPECT_EQ(font.size, 30u);
    EXPECT_EQ(std::strlen(font.name), 126u);
    EXPECT_EQ(QString::fromUtf8(font.name), QString(63, QChar(0x0100)));
    // A font choice replaces family and size and leaves the colour picked earlier.
    EXPECT_EQ(font.color, 0xFFFF7F00u);
    fx.render("menu-caption-colour-size-font");

    // The font and colour panels are not modal; the next press on the canvas closes them.
    fx.canvas()->showFontPanel();
    fx.canvas()->fontColorChanged();
    // Both pointers are used right below, so a missing panel has to stop the test here.
    ASSERT_NE(fx.canvas()->fontPanel(), nullptr);
    ASSERT_NE(fx.canvas()->colorPanel(), nullptr);
    EXPECT_FALSE(fx.canvas()->fontPanel()->isModal());
    EXPECT_FALSE(fx.canvas()->colorPanel()->isModal());
    EXPECT_FALSE(fx.canvas()->fontPanel()->isHidden());
    ovtest::mousePress(fx.canvas(), fx.at(5, 5));
    EXPECT_TRUE(fx.canvas()->fontPanel()->isHidden());
    EXPECT_TRUE(fx.canvas()->colorPanel()->isHidden());
    EXPECT_EQ(fx.frame(0)->getFont().size, 30u); // opening the panels changed nothing

    // Editing ends: the size panel goes away.
    fx.canvas()->_showSizePanel();
    // The flag is set by hand so that the check after textFieldEndEdit() can tell that ending the
    // edit clears it.
    fx.canvas()->setBottoming(true);
    fx.canvas()->textFieldEndEdit();
    EXPECT_FALSE(fx.canvas()->bottoming());
    EXPECT_TRUE(fx.canvas()->editView()->isHidden());
}

TEST(MenuCaptionEditing, ApplyToTheWholePage)
{
    // Three titles: frame 3 is hidden and takes what is applied as well.
    const COVFont titleFont("DejaVu Serif", 40, 0xFF112233u, 0);
    const COVFont frameFont("DejaVu Sans Mono", 20, 0xFFAABBCCu, 0);
    const COVFont otherFont("DejaVu Sans", 16, 0xFFFFFFFFu, 0);
    // One row is one command, given from the title or from frame 1, with the fonts that must
    // result. Title, frame 1 and the other frames start with different family, size and colour, so
    // any value that travels shows where it came from.
    struct Case {
        const char* name;
        bool fromTitle;
        void (OVMenuWindowView::*command)();
        COVFont title;  // the page title's font afterwards
        COVFont frames; // every other frame's font afterwards
    };
    // Reading the rows: from a frame, "size" carries the family along, so the other frames become
    // Mono 20 but stay white, while the title becomes Mono and keeps its 40. "Colour" changes the
    // colour and nothing else. From the title, "all" gives the frames Serif and 0xFF112233 but
    // leaves them at 16.
    const Case cases[] = {
        {"size from the title changes nothing", true, &OVMenuWindowView::sizeAppliedToAll, titleFont, otherFont},
        {"colour from the title changes nothing", true, &OVMenuWindowView::colorAppliedToAll, titleFont, otherFont},
        {"all from the title: colour and family, sizes kept", true, &OVMenuWindowView::appliedToAll, titleFont,
         COVFont("DejaVu Serif", 16, 0xFF112233u, 0)},
        {"size from a frame: the title takes the family only", false, &OVMenuWindowView::sizeAppliedToAll,
         COVFont("DejaVu Sans Mono", 40, 0xFF112233u, 0), COVFont("DejaVu Sans Mono", 20, 0xFFFFFFFFu, 0)},
        {"colour from a frame", false, &OVMenuWindowView::colorAppliedToAll, COVFont("DejaVu Serif", 40, 0xFFAABBCCu, 0),
         COVFont("DejaVu Sans", 16, 0xFFAABBCCu, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasFixture fx(3);
        fx.page()->setFont(titleFont);
        // With three titles on a page of four frames, the loop also reaches the hidden frame 3.
        for (int i = 0; i < 4; ++i)
            fx.frame(i)->setFont(i == 1 ? frameFont : otherFont);
        // The commands take no argument: the caption opened by this double-click is the source
        // they copy from.
        if (c.fromTitle)
            ovtest::doubleClick(fx.canvas(), fx.centre(fx.canvas()->titleViewRect()));
        else
            editCaption(fx, 1);
        (fx.canvas()->*c.command)();
        EXPECT_EQ(fx.page()->getFont(), c.title);
        // Frame 1 is left out because it is the source in the last two rows and starts with a font
        // of its own.
        for (int i : {0, 2, 3})
            EXPECT_EQ(fx.frame(i)->getFont(), c.frames) << "frame " << i;
        EXPECT_FALSE(fx.frame(3)->IsVisiable());
    }
}

// Records what the editor sends; answers only the messages it is given.
class RecordingDelegate : public PallenorTextEditDelegate {
public:
    explicit RecordingDelegate(bool answers) : m_answers(answers) {}
    // One answer for every message: true plays a delegate with all handlers, false one with none.
    bool respondsTo(PallenorTextEditMessage) const override { return m_answers; }
    void showFontPanel() override { seen.push_back("font panel"); }
    void textDidChange() override { seen.push_back("change"); }
    void textFieldWillEdit() override { seen.push_back("begin"); }
    void textFieldEndEdit() override { seen.push_back("end"); }
    void fontSizeChanged() override
    {
        // The size is read at the moment the message arrives, so "size 24" also proves that the
        // editor stored the new value before sending.
        seen.push_back("size " + std::to_string(PallenorTextEditControl::currentSize()));
    }
    void fontColorChanged() override { seen.push_back("colour"); }
    void sizeAppliedToAll() override { seen.push_back("size to all"); }
    void colorAppliedToAll() override { seen.push_back("colour to all"); }
    void appliedToAll() override { seen.push_back("all"); }
    // Messages in order of arrival. The tests compare the whole list, so a missing, doubled or
    // misplaced message fails.
    std::vector<std::string> seen;

private:
    bool m_answers;
};

TEST(MenuCaptionEditor, SizePopUpAndOptionalMessages)
{
    // Current size and index are static, shared by all editors, so the state is reset at the start
    // and again at the end to keep 24 from reaching another test.
    OVMenuDesignerState::resetForTests();
    QWidget host;
    PallenorTextEditControl editor(&host);
    EXPECT_EQ(PallenorTextEditControl::currentSize(), 6);
    EXPECT_EQ(PallenorTextEditControl::currentIndex(), 0);
    QComboBox* sizes = editor.sizePopUp();
    const int item24 = sizes->findText("24");
    ASSERT_GE(item24, 0);

    // A delegate without the handlers receives nothing (but the font panel) and the values stay.
    RecordingDelegate silent(false);
    editor.setDelegate(&silent);
    sizes->setCurrentIndex(item24);
    // Setting the index does not emit activated(); the explicit signal plays the user's choice.
    emit sizes->activated(item24);
    for (QPushButton* b : {editor.fontColorButton(), editor.sizeToAllButton(), editor.colorToAllButton(),
                           editor.allToAllButton(), editor.fontButton()})
        b->click();
    // The font panel is asked for without consulting respondsTo(). The size message is not sent,
    // and the editor then does not take over the 24 either: its size stays 6.
    EXPECT_EQ(silent.seen, (std::vector<std::string>{"font panel"}));
    EXPECT_EQ(PallenorTextEditControl::currentSize(), 6);

    RecordingDelegate delegate(true);
    editor.setDelegate(&delegate);
    emit sizes->activated(item24);
    EXPECT_EQ(PallenorTextEditControl::currentSize(), 24);
    EXPECT_EQ(PallenorTextEditControl::currentIndex(), item24);
    // colorButton is clicked last and adds nothing to the list; the one "colour" comes from
    // fontColorButton, ahead of "size to all".
    for (QPushButton* b : {editor.fontColorButton(), editor.sizeToAllButton(), editor.colorToAllButton(),
                           editor.allToAllButton(), editor.colorButton()})
        b->click();
    EXPECT_EQ(delegate.seen, (std::vector<std::string>{"size 24", "colour", "size to all", "colour to all", "all"}));
    OVMenuDesignerState::resetForTests();
}

TEST(MenuCaptionEditor, TypingSendsOneChangePerEdit)
{
    QWidget host;
    host.resize(400, 200);
    PallenorTextEditControl editor(&host);
    RecordingDelegate delegate(true);
    editor.setDelegate(&delegate);
    editor.view()->show();
    QLineEdit* input = editor.textInput();
    // Giving the editor the view it already has must not double its messages: three keys still
    // have to produce three changes.
    editor.setView(editor.view());
    // Text set in code appears in the field but sends neither "begin" nor "change".
    input->setText("programmatic"); // not the user's typing
    for (Qt::Key key : {Qt::Key_A, Qt::Key_B, Qt::Key_C})
        ovtest::keyPress(input, key);
    ovtest::keyPress(input, Qt::Key_Return);
    // "begin" comes once, before the first change, and Return sends a single "end".
    EXPECT_EQ(delegate.seen, (std::vector<std::string>{"begin", "change", "change", "change", "end"}));
    EXPECT_EQ(input->text(), "programmaticabc");

    // The panel: half-transparent yellow.
    const QImage panel = ovtest::renderWidget(editor.view());
    ovtest::saveRendering(panel, "menu-caption-editor-panel");
    // The sample lies three pixels inside the right edge at half height. An alpha of 128 out of
    // 255 is half; the tolerance of 2 allows for rounding while painting.
    const QColor middle = panel.pixelColor(panel.width() - 3, panel.height() / 2);
    EXPECT_EQ(middle.red(), 255);
    EXPECT_EQ(middle.green(), 255);
    EXPECT_EQ(middle.blue(), 0);
    EXPECT_NEAR(middle.alpha(), 128, 2);
    EXPECT_EQ(panel.pixelColor(0, 0).alpha(), 0); // the rounded corner
}

} // namespace
