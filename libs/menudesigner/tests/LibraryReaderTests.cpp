/*
 * Feeds attribute strings and XML documents to the menu library readers and checks which objects,
 * numbers and log lines come out. The parser tests call the menulib functions directly. Most
 * reader tests build a document with templates() and page(), read it through Fixture into a list
 * of its own and look at the pages that were kept. Others write library files below a
 * ScopedResources folder, which must happen before PallenorModel::init, because that call loads
 * them. LogCapture shows whether a page, an element or a whole file was refused with a message.
 */
#include "COVMenuButton.h"
#include "COVMenuFrame.h"
#include "PallenorModel.h"

#include "MenuTestSupport.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

namespace {

TEST(MenuLibraryParser, RectanglesNeedTheirCommasAndKeepTheMarkerQuirk)
{
    struct Case {
        const char* text;
        COVRectEx expected;
    };
    // The marker is what a slot holds while no number has reached it, so an expected value with m
    // in it means "missing here". It also explains the third case: the first number reads as the
    // marker, the slot still counts as unfilled, and 5 becomes x.
    const double m = kMenuRectMarker;
    const Case cases[] = {
        {"1.5, 2, 30, 40,", COVRectEx(1.5, 2, 30, 40)},
        {"1.5, 2, 30, 40", COVRectEx(1.5, 2, 30, m)},   // no comma after the last number
        {"-1e-7, 5, 6, 7, 8,", COVRectEx(5, 6, 7, 8)},  // a marker value is overwritten by the next number
        {"1, 2, 3, 4, 5, 6,", COVRectEx(1, 2, 3, 4)},   // later tokens are ignored
        {"123456789012, 2, 3, 4,", COVRectEx(123456789, 2, 3, 4)}, // a token keeps 9 characters
        {"", COVRectEx(m, m, m, m)},
        {nullptr, COVRectEx(m, m, m, m)},
    };
    for (const Case& c : cases) {
        const COVRectEx r = menulib::parseRect(c.text);
        EXPECT_EQ(r, c.expected) << (c.text ? c.text : "null");
    }
    // The C locale's numbers whatever the desktop's.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    // German uses a comma as its decimal sign, so a parser that followed the locale would read 1.5
    // as 1. The assertion stops the test where this locale is not installed, because the check
    // after it would then prove nothing.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    EXPECT_EQ(menulib::parseRect("1.5, 2.25, 3, 4,"), COVRectEx(1.5, 2.25, 3, 4));
    // The locale belongs to the whole process, so it is put back for the tests that follow. Its
    // name was copied into a string first, since a later setlocale call may overwrite the buffer
    // it returned.
    std::setlocale(LC_ALL, old.c_str());
}

TEST(MenuLibraryParser, FontsTakeFourTokens)
{
    // The order is family, colour, size, style, and each token is closed by its comma, the last
    // one too.
    COVFont f = menulib::parseFont("Arial, 0xffff0000, 24, 0,");
    EXPECT_STREQ(f.name, "Arial");
    EXPECT_EQ(f.color, 0xffff0000u);
    EXPECT_EQ(f.size, 24u);
    EXPECT_EQ(f.style, 0u);

    // An empty first token: the colour text falls into the family.
    f = menulib::parseFont(", 0xff00ff00, 12, 1,");
    // Every later token moves up one place as well: the size receives the 1 that was written as
    // the style. The blank after the comma stays part of the family.
    EXPECT_STREQ(f.name, " 0xff00ff00");
    EXPECT_EQ(f.size, 1u);

    // A 200-byte family of two-byte characters keeps 127 bytes on a boundary.
    std::string longFamily;
    for (int i = 0; i < 100; ++i)
        longFamily += "\xC3\xA9";
    f = menulib::parseFont((longFamily + ", 0xff000000, 10, 0,").c_str());
    // Byte 127 would be the first half of the 64th character, so 63 whole characters remain, 63 *
    // 2 = 126 bytes. The size still reads 10, which shows that the cut does not shift the tokens
    // behind it.
    EXPECT_EQ(std::strlen(f.name), 126u);
    EXPECT_EQ(f.size, 10u);
}

TEST(MenuLibraryParser, WordsAndFlags)
{
    // Words must match in case. The aspect, type and category parsers that take a second argument
    // return it for a word they do not know, so a caller can pass the present value to keep it;
    // parseTemplateAspect has no such argument and answers 4x3. parseInt skips the leading blank
    // and stops at the first character that is no digit.
    EXPECT_TRUE(menulib::parseFlag("true"));
    EXPECT_FALSE(menulib::parseFlag("TRUE"));
    EXPECT_FALSE(menulib::parseFlag(nullptr));
    EXPECT_EQ(menulib::parseTemplateAspect("16x9"), OV_PIX_ASPECT_16X9);
    EXPECT_EQ(menulib::parseTemplateAspect("16X9"), OV_PIX_ASPECT_4X3);
    EXPECT_EQ(menulib::parseBackgroundAspect("OVPix_Aspect_4x3", 1), OV_PIX_ASPECT_4X3);
    EXPECT_EQ(menulib::parseBackgroundAspect("other", 1), 1);
    EXPECT_EQ(menulib::parseButtonType("OVMenuButton_Next", -1), OV_MENU_BUTTON_NEXT);
    EXPECT_EQ(menulib::parseButtonType("Next", 1), 1);
    EXPECT_EQ(menulib::parseCategory("Cartoon", 1), 4);
    EXPECT_EQ(menulib::parseCategory("Holiday", 3), 3);
    EXPECT_EQ(menulib::parseInt(" -12x"), -12);
}

// A template document around the given template bodies.
std::string templates(const std::string& body)
{
    // The index 2 differs from the 0 a model has when nothing was read, so a test can tell from
    // currentTemplateIndex whether the document was applied.
    return "<?xml version=\"1.0\"?><TemplateList><TemplateInfo defaultTemplateIndex=\"2\"/>" + body + "</TemplateList>";
}

// A negative perPage writes the real number of frames into numberOfFrame. Any other value lets the
// attribute disagree with the content: page("", 2, 3, text, 3) announces three frames per page but
// holds two.
std::string page(const std::string& attrs, int frames, int buttons, const std::string& text, int perPage = -1)
{
    std::string s = "<Template name=\"T\" numberOfFrame=\"" + std::to_string(perPage < 0 ? frames : perPage) + "\" " +
                    attrs + ">";
    // Frames stand 100 apart, so each can be told by its x: frame 0 at 10, frame 1 at 110, frame 2
    // at 210.
    for (int i = 0; i < frames; ++i)
        s += "<Frame name=\"F\" posRect=\"" + std::to_string(10 + 100 * i) +
             ", 10, 80, 60,\" font=\"DejaVu Sans, 0xffffffff, 12, 0,\" describe=\"add text\"/>";
    for (int i = 0; i < buttons; ++i)
        s += "<Button name=\"B\" buttonType=\"OVMenuButton_Play\" posRect=\"1, 2, 3, 4,\"/>";
    return s + text + "</Template>";
}

// The order of the members matters: they are built from top to bottom, so the empty resource
// folder is in place before the model's init looks for its libraries, and it goes away after the
// model. The list is separate from the lists the model keeps itself.
struct Fixture {
    ScopedResources resources; // an empty library: the model reads only what a test gives it
    std::shared_ptr<PallenorModel> model = PallenorModel::init();
    COVList list;
    void read(const std::string& xml) { model->InitTemplateList(&list, menulib::openMemory(xml)); }
    COVMenuTemplate* at(int i) { return dynamic_cast<COVMenuTemplate*>(list.GetObject(i)); }
};

TEST(MenuLibraryReader, TemplatesWithFramesButtonsAndText)
{
    Fixture f;
    const std::string text = "<Text font=\"DejaVu Sans, 0xff00ff00, 20, 0,\" posRect=\"5, 6, 7, 8,\" caption=\"Hi\"/>";
    f.read(templates(page("category=\"Cartoon\" pixelAspect=\"16x9\" background=\"Sky\"", 3, 3, text) +
                     page("category=\"Holiday\"", 2, 3, "<Text caption=\"Hello\"/>")));
    ASSERT_EQ(f.list.GetCount(), 2);
    // Taken as written, although the document has only two templates and 2 is no position among
    // them.
    EXPECT_EQ(f.model->currentTemplateIndex, 2);
    COVMenuTemplate* first = f.at(0);
    EXPECT_EQ(first->getCategory(), 4);
    EXPECT_EQ(first->getPixAspect(), OV_PIX_ASPECT_16X9);
    EXPECT_STREQ(first->getBackground16x9()->getImageID(), "Sky");
    EXPECT_EQ(first->getFrame()->GetCount(), 3);
    EXPECT_EQ(first->frameAt(2)->getSerialNumber(), 2); // no serialNumber: its position
    EXPECT_EQ(first->frameAt(1)->getFrameRect(), COVRectEx(110, 10, 80, 60));
    EXPECT_GT(first->frameAt(0)->getFontRect().w, 10); // measured when describe was read
    EXPECT_EQ(first->getFontRect(), COVRectEx(5, 6, 7, 8)); // posRect before caption is kept
    EXPECT_STREQ(first->getDescribe(), "Hi");
    EXPECT_EQ(first->getFont().color, 0xff00ff00u);

    COVMenuTemplate* second = f.at(1);
    EXPECT_EQ(second->getCategory(), 1); // an unknown word keeps the category
    EXPECT_EQ(second->getPixAspect(), OV_PIX_ASPECT_16X9); // no pixelAspect: unchanged
    // No posRect: the measured caption centred in 784.
    const COVRectEx r = second->getFontRect();
    // The measured size depends on the fonts of the machine, so the checks compare the rectangle
    // with itself instead of with fixed numbers.
    EXPECT_GT(r.w, 0);
    EXPECT_NEAR(r.x, (784 - r.w) / 2, 1e-9);
    EXPECT_NEAR(r.y, r.h, 1e-9);
}

TEST(MenuLibraryReader, FramesKeepTheirSerialNumberAndCaptionBeforePosRectIsKept)
{
    Fixture f;
    f.read(templates("<Template name=\"T\" numberOfFrame=\"1\"><Frame name=\"F\" serialNumber=\"3\" "
                     "posRect=\"1, 2, 3, 4,\"/><Button name=\"a\"/><Button name=\"b\"/><Button name=\"c\"/>"
                     "<Text caption=\"Title\" posRect=\"9, 8, 7, 6,\"/></Template>"));
    ASSERT_EQ(f.list.GetCount(), 1);
    // The written number wins over the position, which would be 0. The buttons here have no
    // rectangle at all, and the page is kept all the same.
    EXPECT_EQ(f.at(0)->frameAt(0)->getSerialNumber(), 3);
    EXPECT_EQ(f.at(0)->getFontRect(), COVRectEx(9, 8, 7, 6)); // posRect read after caption wins
}

TEST(MenuLibraryReader, PagesThatCannotBeLaidOutOrAreUnfinishedAreDropped)
{
    struct Case {
        std::string xml;
        int kept;
        bool logged;
    };
    const std::string text = "<Text caption=\"t\"/>";
    // A complete page that breaks a layout rule is dropped with a log line; a page that never
    // became complete disappears silently. In the sixth case 15 is the length of the closing
    // TemplateList tag: cutting it off leaves the first page whole, and the 60 characters added
    // end inside the second page's first Frame tag.
    const Case cases[] = {
        {templates(page("", 2, 3, text, 0)), 0, true},   // no frames per page
        {templates(page("", 11, 3, text)), 0, true},     // more than ten frames
        {templates(page("", 2, 3, text, 3)), 0, true},   // more per page than frames
        {templates(page("", 2, 2, text)), 0, true},      // two buttons
        {templates(page("", 2, 3, text) + page("", 2, 3, "")), 1, false}, // second without Text
        {templates(page("", 2, 3, text)).substr(0, templates(page("", 2, 3, text)).size() - 15) +
             page("", 2, 3, text).substr(0, 60),
         1, false}, // the file ends inside a second template
        {templates(page("", 2, 3, text) + page("", 3, 3, text)), 2, false},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps a "dropped" line of an earlier case from counting
        // here. It starts before the fixture and so also holds what init logs about the absent
        // library files, which is why the test looks for a word and not for an empty log.
        zido::test::LogCapture log;
        Fixture f;
        f.read(c.xml);
        EXPECT_EQ(f.list.GetCount(), c.kept) << c.xml;
        EXPECT_EQ(log.contains("dropped"), c.logged) << c.xml;
    }
}

// Numbers no menu page can hold, in any rectangle of a page, drop the page
// with a log line when read, before any of them becomes an integer on the way
// to the canvas or a disc; the pages beside it are kept.
TEST(MenuLibraryReader, RectanglesNoPageCanHoldDropTheirPage)
{
    const std::string text = "<Text caption=\"t\"/>";
    // Everything but the given attributes is valid: one frame, three buttons and a Text. Only the
    // rectangle can then be the reason for dropping the page.
    auto frame = [](const std::string& attrs) {
        return "<Template name=\"Bad\" numberOfFrame=\"1\"><Frame name=\"F\" " + attrs +
               "/><Button name=\"a\"/><Button name=\"b\"/><Button name=\"c\"/><Text caption=\"t\"/></Template>";
    };
    struct Case {
        const char* what;
        std::string page;
    };
    // The cases cover each kind of rectangle a page has: frame, thumbnail, button and caption.
    // They mix values that are no finite number with finite ones that are far too large; 999999999
    // is the largest that plain digits can give in a token of nine characters, while an exponent
    // reaches much further.
    const Case cases[] = {
        {"frame at nan", frame("posRect=\"nan, 10, 80, 60,\"")},
        {"frame of infinite width", frame("posRect=\"10, 10, inf, 60,\"")},
        {"frame at -1e300", frame("posRect=\"-1e300, 10, 80, 60,\"")},
        {"frame a billion wide", frame("posRect=\"0, 0, 999999999, 60,\"")},
        {"thumbnail at -inf", frame("posRect=\"1, 2, 3, 4,\" thumbnailRect=\"-inf, 0, 3, 4,\"")},
        {"button of height 1e99",
         "<Template name=\"Bad\" numberOfFrame=\"1\"><Frame name=\"F\" posRect=\"1, 2, 3, 4,\"/>"
         "<Button name=\"a\" posRect=\"1, 2, 3, 1e99,\"/><Button name=\"b\"/><Button name=\"c\"/>" + text +
             "</Template>"},
        {"caption at nan",
         "<Template name=\"Bad\" numberOfFrame=\"1\"><Frame name=\"F\" posRect=\"1, 2, 3, 4,\"/>"
         "<Button name=\"a\"/><Button name=\"b\"/><Button name=\"c\"/><Text posRect=\"nan, nan, 7, 8,\" "
         "caption=\"t\"/></Template>"},
    };
    for (const Case& c : cases) {
        zido::test::LogCapture log;
        Fixture f;
        // The bad page stands between two good ones, so a count of two shows that reading goes on
        // behind it and that the page before it is not lost.
        f.read(templates(page("", 2, 3, text) + c.page + page("", 1, 3, text)));
        ASSERT_EQ(f.list.GetCount(), 2) << c.what;
        EXPECT_STRNE(f.at(0)->getImageID(), "Bad") << c.what;
        EXPECT_STRNE(f.at(1)->getImageID(), "Bad") << c.what;
        EXPECT_TRUE(log.contains("lies outside any menu page", "error")) << c.what << log.all();
        EXPECT_TRUE(log.contains("Menu template Bad dropped")) << c.what << log.all();
    }
    // Far but possible numbers and the marker of a missing one are kept.
    EXPECT_TRUE(menulib::rectAllowed(COVRectEx(-1000, 1e6, kMenuRectMarker, 0)));

    // The frame and button libraries leave such an element out.
    zido::test::LogCapture log;
    ScopedResources resources;
    const std::string folder = resources.root().toStdString() + "/Pallenor/";
    // X has a bad posRect and T only a bad thumbnailRect; either is enough to leave the frame out,
    // and N remains.
    zido::test::writeFile(folder + "FrameXML.xml", "<?xml version=\"1.0\"?><FrameList>"
                                                   "<Frame name=\"N\" posRect=\"1, 2, 3, 4,\"/>"
                                                   "<Frame name=\"X\" posRect=\"1, 2, nan, 4,\"/>"
                                                   "<Frame name=\"T\" thumbnailRect=\"1e9, 2, 3, 4,\"/></FrameList>");
    zido::test::writeFile(folder + "ButtonXML.xml", "<?xml version=\"1.0\"?><ButtonList>"
                                                    "<Button name=\"Y\" posRect=\"inf, 2, 3, 4,\"/>"
                                                    "<Button name=\"B\" posRect=\"1, 2, 3, 4,\"/></ButtonList>");
    auto model = PallenorModel::init();
    ASSERT_EQ(model->menuFrameList()->GetCount(), 1);
    EXPECT_STREQ(dynamic_cast<COVMenuFrame*>(model->menuFrameList()->GetObject(0))->getImageID(), "N");
    ASSERT_EQ(model->menuButtonList()->GetCount(), 1);
    EXPECT_STREQ(dynamic_cast<COVMenuButton*>(model->menuButtonList()->GetObject(0))->getImageID(), "B");
    // The message quotes the attribute as it was written, so the element can be found in the file.
    EXPECT_TRUE(log.contains("rectangle \"1, 2, nan, 4,\" lies outside any menu page")) << log.all();
}

TEST(MenuLibraryReader, CategoryIndexCountsWithinEachCategory)
{
    Fixture f;
    std::string body;
    // The four categories come twice in the same order, so the pages i and i + 4 share a category.
    const char* categories[] = {"Classic", "Scenery", "Abstract", "Cartoon", "Classic", "Scenery", "Abstract", "Cartoon"};
    for (const char* c : categories)
        body += page(std::string("category=\"") + c + "\"", 2, 3, "<Text caption=\"t\"/>");
    f.read(templates(body));
    ASSERT_EQ(f.list.GetCount(), 8);
    // Hand the list over as the model's template list.
    COVList* list = f.model->menuTemplateList();
    list->Clear();
    // Taking the object at 0 each time keeps the order and shortens the list until the loop ends.
    // Detaching also makes sure that a page is never in both lists.
    while (f.list.GetCount() > 0)
        list->AddObject(f.list.DetachObject(0));
    // The index is built from the template list as it stands, so the list has to be filled first.
    f.model->InitDetailOfTemplateList();
    COVList* index = f.model->detailOfTemplateList();
    ASSERT_EQ(index->GetCount(), 8);
    auto node = [&](int i) { return dynamic_cast<COVTemplateNode*>(index->GetObject(i)); };
    // Page 3 is the first Cartoon and page 7 the second, so they count 0 and 1 within the category
    // while their overall index stays 3 and 7.
    EXPECT_EQ(node(3)->getCategory(), 4);
    EXPECT_EQ(node(3)->getIndex(), 3);
    EXPECT_EQ(node(3)->getIndexInCategory(), 0);
    EXPECT_EQ(node(7)->getIndex(), 7);
    EXPECT_EQ(node(7)->getIndexInCategory(), 1);
    EXPECT_EQ(node(4)->getIndexInCategory(), 1);
}

TEST(MenuLibraryReader, LibrariesThatDeclareEntitiesAreRefusedWithALogLine)
{
    // Each level names the one below it ten times. Expanded, a9 would be 10^9 copies of "lol",
    // three billion characters, so the refusal has to come from the declaration and not from the
    // expanded text.
    std::string laughs = "<!ENTITY a0 \"lol\">";
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY a" + std::to_string(i) + " \"" + std::string() + [&] {
            std::string ten;
            for (int k = 0; k < 10; ++k)
                ten += "&a" + std::to_string(i - 1) + ";";
            return ten;
        }() + "\">";
    struct Case {
        const char* why;
        std::string doctype;
        std::string caption;
    };
    // The second case declares an entity but never uses it, which shows that the declaration alone
    // is enough for the refusal.
    const Case cases[] = {
        {"an entity in an attribute", "<!DOCTYPE TemplateList [<!ENTITY t \"Title\">]>", "&t;"},
        {"an outside entity", "<!DOCTYPE TemplateList [<!ENTITY t SYSTEM \"file:///etc/hostname\">]>", "x"},
        {"nested entities", "<!DOCTYPE TemplateList [" + laughs + "]>", "&a9;"},
    };
    const std::string body = page("", 2, 3, "<Text caption=\"CAPTION\"/>");
    for (const Case& c : cases) {
        std::string xml = templates(body);
        // A document type must stand after the XML declaration and before the root element, so it
        // is inserted right in front of the root tag.
        xml.insert(xml.find("<TemplateList>"), c.doctype);
        xml.replace(xml.find("CAPTION"), 7, c.caption);
        zido::test::LogCapture log;
        Fixture f;
        f.read(xml);
        EXPECT_EQ(f.list.GetCount(), 0) << c.why;
        // The index stays 0 although the document says 2: nothing of a refused document is
        // applied, not even its TemplateInfo.
        EXPECT_EQ(f.model->currentTemplateIndex, 0) << c.why;
        EXPECT_TRUE(log.contains("declares entities", "error")) << c.why << log.all();
    }

    // The same from the library files, which the log names.
    zido::test::LogCapture log;
    ScopedResources resources;
    const std::string folder = resources.root().toStdString() + "/Pallenor/";
    zido::test::writeFile(folder + "FrameXML.xml", "<?xml version=\"1.0\"?><!DOCTYPE FrameList [<!ENTITY n \"N\">]>"
                                                   "<FrameList><Frame name=\"&n;\" posRect=\"1, 2, 3, 4,\"/></FrameList>");
    {
        // The inner block gives up this model before the file is rewritten and read by another
        // init.
        auto model = PallenorModel::init();
        EXPECT_EQ(model->menuFrameList()->GetCount(), 0);
        EXPECT_TRUE(log.contains("FrameXML.xml declares entities", "error")) << log.all();
    }
    // Without the declaration the same file is read.
    zido::test::writeFile(folder + "FrameXML.xml", "<?xml version=\"1.0\"?><FrameList><Frame name=\"N\" "
                                                   "posRect=\"1, 2, 3, 4,\"/></FrameList>");
    auto plain = PallenorModel::init();
    EXPECT_EQ(plain->menuFrameList()->GetCount(), 1);
}

TEST(MenuLibraryReader, MissingLibraryFilesLeaveEmptyListsWithAnErrorLine)
{
    zido::test::LogCapture log;
    ScopedResources resources;
    // Without any library file init still returns a model whose lists exist and are empty. A null
    // custom list is accepted too, and asking for page 0 of no pages gives null.
    auto model = PallenorModel::init();
    EXPECT_EQ(model->menuTemplateList()->GetCount(), 0);
    EXPECT_EQ(model->menuFrameList()->GetCount(), 0);
    EXPECT_TRUE(log.contains("TemplateXML"));
    model->InitCustomTemplateList(nullptr);
    EXPECT_EQ(model->getMenuCount(), 0);
    EXPECT_EQ(model->menuPage(0), nullptr);
}

} // namespace
