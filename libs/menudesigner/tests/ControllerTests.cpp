// The designer's controller: pages and navigation, the library list, page
// music, added frames, the menu document and the music field.
#include "OVMenuMusicField.h"
#include "OVMenuWindowView.h"
#include "PallenorControl.h"
#include "PallenorModel.h"

#include "LogCapture.h"
#include "MenuTestSupport.h"
#include "OVUITestSupport.h"
#include "TestSupport.h"

#include <OVUI/OVUIGeometry.h>

#include "OVCoreLib/COVFileManager.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>

#include <libxml/tree.h>

#include <clocale>

#include <gtest/gtest.h>

namespace {

// Four frames to a page: three titles fit on one page, seven need two.
const std::vector<TestTemplate> kOneTemplate = {{"Test", "Cartoon", 4, 4}};

// A designer over the test library with titles titles.
struct Designer {
    // Builds the whole chain in the order it depends on: clean shared state, library on disk,
    // model, video info, control. upDateControlFace() then brings the controls in line with the
    // model, so tests can read them at once.
    explicit Designer(int titles, const std::vector<TestTemplate>& templates = kOneTemplate)
        : info(titles)
    {
        // Both states are shared by the whole process; a page or selection left by an earlier test
        // would show up in this one.
        PallenorState::reset();
        OVMenuDesignerState::resetForTests();
        // The library is in place before PallenorModel::init(), which is given no path.
        writeTestLibrary(resources, templates);
        model = PallenorModel::init();
        // The model gets the address of info, so a test can change the title count later through
        // d.info and the model's side sees it.
        model->setVideoInfo(&info);
        control = std::make_unique<PallenorControl>(model);
        control->upDateControlFace();
    }
    ~Designer()
    {
        // The control was built on the model and goes first. Both are released here and not left
        // to the members' own destruction, so that the shared state is reset after their
        // destructors have run.
        control.reset();
        model.reset();
        PallenorState::reset();
        OVMenuDesignerState::resetForTests();
    }
    // Pages count from 0 here, while model->currentPage counts from 1.
    COVMenuTemplate* page(int i) const { return model->pageAt(i); }
    // The handler gets no item, so the selection must be set before it is called. item is the
    // position in the list as currently filtered, not the index in the library.
    void click(int item)
    {
        control->templateList()->setSelectedItem(item);
        control->itemClickedWithMessage(nullptr);
    }

    // Members are destroyed in reverse order: the resources and the video info are declared first
    // and so outlive the model that uses them.
    ScopedResources resources;
    FakeVideoInfo info;
    std::shared_ptr<PallenorModel> model;
    std::unique_ptr<PallenorControl> control;
};

// Points the application data folder at a fresh folder for the test's lifetime.
class ScopedDataHome {
public:
    ScopedDataHome()
        : m_root(zido::test::makeTempFolder("data"))
    {
        // The old value is copied before setenv(), after which the pointer from getenv() may no
        // longer be valid. m_hadOld separates a variable that was unset from one that was empty.
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            m_old = old, m_hadOld = true;
        setenv("XDG_DATA_HOME", m_root.c_str(), 1);
    }
    ~ScopedDataHome()
    {
        // A variable that did not exist before is removed again and not left behind as an empty
        // one.
        if (m_hadOld)
            setenv("XDG_DATA_HOME", m_old.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    // The folder in which the music tests expect the copied files.
    std::string resource() const { return m_root + "/Zidorazi/Resource"; }
    std::string root() const { return m_root; }

private:
    std::string m_root, m_old;
    bool m_hadOld = false;
};

// Answers the next modal alert: Escape, or a click on the button titled title.
void answerNextAlert(const QString& title)
{
    // Has to be called before the code that opens the alert: that call blocks, and the zero timer
    // then fires inside the alert's own event loop.
    QTimer::singleShot(0, [title] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // When no alert came up, the timer finds no modal message box and does nothing.
        if (!box)
            return;
        if (title.isEmpty()) {
            ovtest::keyPress(box, Qt::Key_Escape);
            return;
        }
        for (QAbstractButton* b : box->buttons())
            if (b->text() == title)
                b->click();
    });
}

// Finds a box that was shown without blocking the caller. Boxes that are closed but not yet
// destroyed are passed over by isVisible(); the result is null when none is open.
QMessageBox* openMessageBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

// ---- Pages and navigation ----

TEST(PallenorControl, OnePageShowsOneOfOneWithEverythingInactive)
{
    Designer d(3);
    EXPECT_EQ(d.control->tipsText(), "1/1");
    EXPECT_FALSE(d.control->previousActive());
    EXPECT_FALSE(d.control->nextActive());
    // An added frame is filled with a title from the following page, and there is no such page
    // here.
    EXPECT_FALSE(d.control->addFrameActive());
    // The awake state: template list shown, 16:9 chosen.
    EXPECT_FALSE(d.control->templateBtnActive());
    EXPECT_TRUE(d.control->elementBtnActive());
    // The choice in force has the inactive button, so 16:9 is inactive and 4:3 can be pressed.
    EXPECT_FALSE(d.control->scaleTo16x9Active());
    EXPECT_TRUE(d.control->scaleTo4x3Active());
    EXPECT_EQ(d.control->selectNewElement()->count(), 5);
    EXPECT_EQ(d.control->selectNewElement()->itemText(2), "Cartoon");
}

TEST(PallenorControl, DeleteObjectsRangeAndPageBounds)
{
    Designer d(7);
    EXPECT_EQ(d.control->tipsText(), "1/2");
    d.control->setMenuDataIsChanged(false);
    // The arguments are the first and the last title, both included, so 3 to 2 is no range: the
    // call is refused and neither pages, indicator nor the changed flag move.
    EXPECT_FALSE(d.control->deleteObjects(3, 2));
    EXPECT_EQ(d.model->getMenuCount(), 2);
    EXPECT_EQ(d.control->tipsText(), "1/2");
    EXPECT_FALSE(d.control->menuDataChanged());

    // The video info already counts one title less when the control is told which one went.
    d.info.setCount(6);
    EXPECT_TRUE(d.control->deleteObjects(2, 2));
    EXPECT_TRUE(d.control->menuDataChanged());
    // Exactly one title went: the later ones moved up by one frame.
    EXPECT_STREQ(d.page(0)->frameAt(2)->getDescribe(), "Title 3");
    // With four frames a page, the second page used to begin with title 4. After title 2 is gone
    // it begins with title 5, followed by 6, which leaves two visible frames and hides the third.
    EXPECT_STREQ(d.page(1)->frameAt(0)->getDescribe(), "Title 5");
    EXPECT_TRUE(d.page(1)->frameAt(1)->IsVisiable());
    EXPECT_FALSE(d.page(1)->frameAt(2)->IsVisiable());

    // There are two pages; asking for a third leaves page 1 current.
    d.control->setCurrentPage(3);
    EXPECT_EQ(d.model->currentPage, 1);
    EXPECT_FALSE(d.control->previousActive());
}

TEST(PallenorControl, NextOnTheLastPageRereadsMusicAndClearsTheSelection)
{
    Designer d(7);
    d.control->nextBtn();
    EXPECT_EQ(d.model->currentPage, 2);
    EXPECT_EQ(d.control->tipsText(), "2/2");
    EXPECT_TRUE(d.control->previousActive());
    EXPECT_FALSE(d.control->nextActive());

    // Music, selection and pageFrame are changed behind the control's back. There is no page to
    // move to, so the checks after nextBtn() show what it refreshes even when the page stays.
    d.page(1)->setAudioName("/music/theme.mp3");
    d.control->dvdMenuWindowView()->setSelectedIndex(2);
    // Set to null so that the later comparison can hold only if nextBtn() assigned the field
    // again.
    d.model->pageFrame = nullptr;
    d.control->nextBtn();
    EXPECT_EQ(d.model->currentPage, 2);
    // The field shows the bare file name and keeps the whole path beside it.
    EXPECT_EQ(d.control->musicPath()->text(), "theme.mp3");
    EXPECT_EQ(d.control->musicPath()->fullPath(), "/music/theme.mp3");
    EXPECT_EQ(d.control->dvdMenuWindowView()->selectedIndex(), 1000);
    EXPECT_EQ(d.model->pageFrame, d.page(1)->getFrame()); // page fields synchronised again

    d.control->previousBtn();
    EXPECT_EQ(d.model->currentPage, 1);
    // The first page has no music, so the name shown for page 2 must be cleared and not merely
    // left standing.
    EXPECT_EQ(d.control->musicPath()->text(), "");
    EXPECT_TRUE(d.control->addFrameActive());
}

TEST(PallenorControl, AspectTitlesAndReload)
{
    Designer d(7);
    d.control->dvdMenuWindowView()->setSelectedIndex(1);
    d.control->setPixAspect(static_cast<OVPixAspect>(2));
    EXPECT_EQ(d.model->getPixAspect(), OV_PIX_ASPECT_16X9);
    EXPECT_FALSE(d.control->scaleTo16x9Active());
    // The selection is dropped although the designer was at 16:9 before the call as well.
    EXPECT_EQ(d.control->dvdMenuWindowView()->selectedIndex(), 1000);

    // The argument is the button's number: 0 chooses 4:3 and 1 chooses 16:9.
    d.control->switchTemplateScale(0);
    EXPECT_EQ(d.model->getPixAspect(), OV_PIX_ASPECT_4X3);
    EXPECT_FALSE(d.control->scaleTo4x3Active());
    EXPECT_TRUE(d.control->scaleTo16x9Active());
    d.control->switchTemplateScale(1);

    d.control->nextBtn();
    // Cleared here so that the two calls below can be told apart: switchObject() leaves the
    // document unmarked, moveObject() marks it.
    d.control->setMenuDataIsChanged(false);
    EXPECT_TRUE(d.control->switchObject(0, 1));
    EXPECT_FALSE(d.control->menuDataChanged());
    EXPECT_EQ(d.control->tipsText(), "2/2"); // the indicator is not refreshed
    EXPECT_TRUE(d.control->moveObject(0, 3));
    EXPECT_TRUE(d.control->menuDataChanged());
    // After the move the indicator reads the first page, although the second was open.
    EXPECT_EQ(d.control->tipsText(), "1/2");
}

TEST(PallenorControl, ReloadShowsAtLeastOnePage)
{
    // An empty library gives the model no template to build pages from, so it really has none; the
    // indicator still counts from one.
    Designer d(3, {});
    d.control->menuNeedsReload();
    EXPECT_EQ(d.model->getMenuCount(), 0);
    d.control->updateTips();
    EXPECT_EQ(d.control->tipsText(), "1/1");
}

TEST(PallenorControl, ScaleRectBetweenAspects)
{
    Designer d(1);
    const COVSizeEx s4 = d.model->bgImageSize_4x3(), s16 = d.model->bgImageSize_16x9();
    const COVRectEx r(100, 50, 200, 80);
    // The second argument is the target aspect. x and width scale with the ratio of the widths, y
    // and height with that of the heights: if the widths were 640 and 800, an x of 100 would
    // become 80.
    EXPECT_TRUE(OVRectNearlyEqual(d.control->_scaleRect(r, OV_PIX_ASPECT_4X3),
                                  COVRectEx(100 * s4.w / s16.w, 50 * s4.h / s16.h, 200 * s4.w / s16.w, 80 * s4.h / s16.h)));
    // Going there and back returns the original rectangle, so switching aspects repeatedly does
    // not shift anything noticeably.
    EXPECT_TRUE(OVRectNearlyEqual(d.control->_scaleRect(d.control->_scaleRect(r, OV_PIX_ASPECT_4X3), OV_PIX_ASPECT_16X9), r));
}

// ---- Library list ----

std::vector<TestTemplate> eightTemplates()
{
    // T3 and T7 are the Cartoon templates, the other six are Classic. Positions in the filtered
    // list therefore differ from library indexes.
    std::vector<TestTemplate> t;
    for (int i = 0; i < 8; ++i)
        t.push_back({"T" + std::to_string(i), i == 3 || i == 7 ? "Cartoon" : "Classic", 4, 4});
    return t;
}

TEST(PallenorLibraryList, CategoryFilterShowsAndAppliesItsTemplates)
{
    Designer d(3, eightTemplates());
    ZKImageListView* list = d.control->templateList();
    // The unfiltered list shows the whole library.
    EXPECT_EQ(d.control->numberOfItemsInImageListView(list), 8);
    d.control->selectNewElement()->setCurrentIndex(d.control->selectNewElement()->findText("Cartoon"));
    d.control->selectedNewElementItem();
    EXPECT_EQ(d.control->numberOfItemsInImageListView(list), 2);
    // T3 is item 0 of the filtered list and T7 item 1.
    EXPECT_EQ(d.control->imageListView_nameForItem(list, 1), QString("T7"));
    EXPECT_FALSE(d.control->imageListView_thumbnailForItem(list, 1).isNull());
    EXPECT_EQ(list->getSelectedIndex(), -1); // page 0 shows T0, a Classic one

    d.click(1);
    // Item 1 of the Cartoon list has to be translated to library index 7. Used untranslated, the
    // click would apply T1.
    EXPECT_EQ(PallenorControl::currentIndexOfListView(), 7);
    EXPECT_EQ(d.model->currentTemplateIndex, 7);
    EXPECT_STREQ(d.page(0)->getImageID(), "T7");
    EXPECT_TRUE(d.control->menuDataChanged());

    // The selection is moved off on purpose: applying the category again must find the page's own
    // template, T7, at position 1.
    list->setSelectedItem(0);
    d.control->selectedNewElementItem();
    EXPECT_EQ(list->getSelectedIndex(), 1);

    // Category 0 passes indexes through; a category without that item gives -1.
    EXPECT_EQ(d.control->_categoryIndexChangeToTemplateIndex(42, 0), 42);
    // Category 4 has two templates here, at positions 0 and 1, so position 2 names nothing.
    EXPECT_EQ(d.control->_categoryIndexChangeToTemplateIndex(2, 4), -1);
    // The list's questions about an item that does not exist are answered with a null picture and
    // no name, which follows from the -1 above.
    EXPECT_TRUE(d.control->imageListView_thumbnailForItem(list, 2).isNull());
    EXPECT_EQ(d.control->imageListView_nameForItem(list, 2), std::nullopt);
    // Category 1 counts the six Classic templates.
    EXPECT_EQ(d.control->_countOfTemplateOfCategory(1), 6);
}

TEST(PallenorLibraryList, TemplateSwapKeepsTypedCaptionsTextsAndMusicByPage)
{
    // Nine titles need three pages of four or two pages of six, so the two clicks below first drop
    // a page and then add one.
    Designer d(9, {{"Four", "Classic", 4, 4}, {"Six", "Classic", 6, 6}});
    ASSERT_EQ(d.model->getMenuCount(), 3);
    d.page(0)->frameAt(0)->setDescribe("Our trip");
    // The default mark is taken off by hand, as typing in the caption editor would do. The
    // untouched frame 1 comes out of the swap with its default "Title 1".
    d.page(0)->frameAt(0)->setIsDefaultFrame(false);
    d.page(1)->setDescribe("Second page");
    d.page(1)->setIsDefaultDescribe(false);
    d.page(0)->setAudioName("/m/one.mp3");
    d.page(1)->setAudioName("/m/two.mp3");

    d.click(1); // six per page: two pages
    ASSERT_EQ(d.model->getMenuCount(), 2);
    EXPECT_STREQ(d.page(0)->frameAt(0)->getDescribe(), "Our trip");
    EXPECT_FALSE(d.page(0)->frameAt(0)->IsDefaultFrame());
    EXPECT_STREQ(d.page(0)->frameAt(1)->getDescribe(), "Title 1");
    // Page titles are carried over by page number: the typed one stays on the second page, and the
    // first still has the default.
    EXPECT_STREQ(d.page(1)->getDescribe(), "Second page");
    EXPECT_STREQ(d.page(0)->getDescribe(), "add title");
    EXPECT_STREQ(d.page(0)->getAudioName(), "/m/one.mp3");
    EXPECT_STREQ(d.page(1)->getAudioName(), "/m/two.mp3");
    EXPECT_EQ(d.control->musicPath()->text(), "one.mp3");
    EXPECT_EQ(d.control->tipsText(), "1/2");

    // The second page loses its music first, so the return to three pages can show that an empty
    // entry is carried over too.
    d.page(1)->setAudioName(nullptr);
    d.click(0); // four per page again: three pages, the third without music
    ASSERT_EQ(d.model->getMenuCount(), 3);
    EXPECT_STREQ(d.page(0)->getAudioName(), "/m/one.mp3");
    EXPECT_STREQ(d.page(1)->getAudioName(), "");
    EXPECT_STREQ(d.page(2)->getAudioName(), "");
    EXPECT_STREQ(d.page(0)->frameAt(0)->getDescribe(), "Our trip");
    // Titles are dealt out afresh by the new page size: the third page begins with title 2 * 4 =
    // 8.
    EXPECT_STREQ(d.page(2)->frameAt(0)->getDescribe(), "Title 8");
}

TEST(PallenorLibraryList, FrameClickChangesTheSelectedFrameOrAll)
{
    Designer d(4);
    // 1 switches the list from templates to elements. Among the elements, source 1 is the buttons
    // and 2 the frames; the backgrounds show first.
    d.control->showTOrE(1);
    d.control->setSourceList(2);
    EXPECT_EQ(d.control->numberOfItemsInImageListView(d.control->templateList()), 2);
    OVMenuWindowView* canvas = d.control->dvdMenuWindowView();

    // With a frame selected the click changes that one and keeps it selected; with 1000, no
    // selection, it changes all four, as the second half shows.
    canvas->setSelectedIndex(3);
    d.click(1);
    EXPECT_EQ(canvas->selectedIndex(), 3);
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(d.page(0)->frameAt(i)->getImageID(), i == 3 ? "FrameB" : "FrameA") << i;
    const COVRectEx r = d.page(0)->frameAt(3)->getFrameRect();
    // The frame takes the size that goes with its new picture, 200 x 120.
    EXPECT_DOUBLE_EQ(r.w, 200);
    EXPECT_DOUBLE_EQ(r.h, 120);
    // Held inside the edit area with the margin of 8.
    EXPECT_LE(r.x + r.w, d.model->getEditBgWidth() - 8);
    // The picture's opening follows as well: 176 x 100 inside 200 x 120 leaves 12 at the left and
    // right and 10 above and below.
    EXPECT_TRUE(OVRectNearlyEqual(d.page(0)->frameAt(3)->getThumbnialRect(), COVRectEx(12, 10, 176, 100)));

    canvas->setSelectedIndex(1000);
    d.click(1);
    EXPECT_EQ(canvas->selectedIndex(), 1000);
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(d.page(0)->frameAt(i)->getImageID(), "FrameB") << i;
}

TEST(PallenorLibraryList, BackgroundAndButtonClicks)
{
    Designer d(7);
    d.control->showTOrE(1); // backgrounds
    EXPECT_FALSE(d.control->elementBtnActive());
    EXPECT_EQ(d.control->selectNewElement()->itemText(0), "Backgrounds");
    EXPECT_EQ(d.control->templateList()->getSelectedIndex(), 0); // the page's BgA

    d.click(1);
    EXPECT_STREQ(d.page(0)->getBackground16x9()->getImageID(), "BgB");
    // The designer is at 16:9, so only that background is replaced; the page has none for 4:3 and
    // does not get one.
    EXPECT_EQ(d.page(0)->getBackground4x3(), nullptr);
    // The model's shortcut to the current background must be moved to the page's present object; a
    // stale pointer would fail this comparison.
    EXPECT_EQ(d.model->pageBackground, d.page(0)->getBackground16x9());

    // Buttons: item 4 is button 1 (play) of the second group.
    d.control->setSourceList(1);
    d.click(4);
    EXPECT_STREQ(d.page(0)->buttonAt(1)->getImageID(), "BtnB1");
    // The button takes the width that belongs to the new picture.
    EXPECT_DOUBLE_EQ(d.page(0)->buttonAt(1)->getButtonRect().w, 48);
    // A chosen button becomes the selection under a negative number, -1002 for button 1, so it
    // cannot be mistaken for a frame.
    EXPECT_EQ(d.control->dvdMenuWindowView()->selectedIndex(), -1002);

    // Page 1 shows no "previous": the click is ignored, but the page is marked edited.
    d.control->setMenuDataIsChanged(false);
    // The page's own edited mark is separate from the control's changed flag. Both are cleared so
    // that the ignored click can show it sets the first and not the second.
    d.page(0)->setBeEdited(false);
    // Three buttons make a group, so item 3 is button 0 of the second group, the "previous"
    // button.
    d.click(3);
    EXPECT_STREQ(d.page(0)->buttonAt(0)->getImageID(), "BtnA0");
    EXPECT_TRUE(d.page(0)->getBeEdited());
    EXPECT_FALSE(d.control->menuDataChanged());

    d.control->showTOrE(0);
    EXPECT_FALSE(d.control->templateBtnActive());
    EXPECT_EQ(d.control->numberOfItemsInImageListView(d.control->templateList()), 1);
}

// ---- Music ----

TEST(PallenorMusic, CopiedIntoTheResourceFolderOrTheOlderCopyKept)
{
    // Declared before the designer, so the folder is redirected before anything is built and
    // restored after everything is gone.
    ScopedDataHome data;
    Designer d(3);
    const std::string source = zido::test::makeTempFolder("music") + "/song.wav";
    writeWav(source, 1.0);
    int calls = 0;
    // The last argument is handed back to the procedure as user, which lets a lambda without
    // captures count into calls.
    d.control->setMenuSizeProc([](void*, int, void* user) { ++*static_cast<int*>(user); }, 0, &calls);

    d.control->addMusicFile(QString::fromStdString(source));
    const std::string copy = data.resource() + "/song.wav";
    // The page refers to the copy and not to the file the user chose.
    EXPECT_STREQ(d.page(0)->getAudioName(), copy.c_str());
    EXPECT_EQ(zido::test::readFile(copy), zido::test::readFile(source));
    EXPECT_EQ(d.control->musicPath()->text(), "song.wav");
    EXPECT_TRUE(d.control->menuDataChanged());
    EXPECT_EQ(calls, 1);
    // Hidden files are counted too, so a temporary file left by the copying would be noticed.
    EXPECT_EQ(QDir(QString::fromStdString(data.resource())).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // Same name again, other content: the older copy stays and is used.
    const std::string other = zido::test::makeTempFolder("music") + "/song.wav";
    // Two seconds instead of one, so the files share a name but not their content.
    writeWav(other, 2.0);
    d.control->nextBtn();
    // The page's music is cleared first, so that the next check proves the second addMusicFile()
    // set it.
    d.page(0)->setAudioName(nullptr);
    d.control->addMusicFile(QString::fromStdString(other));
    EXPECT_STREQ(d.page(0)->getAudioName(), copy.c_str());
    // The copy still equals the first source: the second file did not overwrite it.
    EXPECT_EQ(zido::test::readFile(copy), zido::test::readFile(source));

    // The delete button's action clears the page's music.
    calls = 0;
    d.control->_delMusicAction();
    EXPECT_STREQ(d.page(0)->getAudioName(), "");
    EXPECT_EQ(d.control->musicPath()->text(), "");
    // Removing music calls the size procedure once, just as adding it did.
    EXPECT_EQ(calls, 1);

    // A document's music that is gone from its place is looked for in the resource folder.
    d.page(0)->setAudioName("/nowhere/song.wav");
    // Of the lost path the file name is what counts: song.wav is found among the copies and the
    // page is pointed there.
    d.control->_checkMusic();
    EXPECT_STREQ(d.page(0)->getAudioName(), copy.c_str());
}

TEST(PallenorMusic, AFailedCopyLeavesNoFileAndThePageAsItWas)
{
    ScopedDataHome data;
    Designer d(3);
    const std::string source = zido::test::makeTempFolder("music") + "/long.wav";
    writeWav(source, 1.0); // about 176 kB
    // The page starts with other music, so that a failed copy has something it could wrongly
    // replace.
    d.page(0)->setAudioName("/m/before.mp3");
    d.control->setMenuDataIsChanged(false);
    // Called for its effect, with the result dropped, before the size limit applies to anything
    // written.
    PallenorControl::_getResourceSavePath();

    // Tests run as root: a lowered file-size limit makes the copy fail part-way.
    {
        // The limit holds for this block alone. 4096 is far below the 176 kB of the file, so the
        // copy starts and then breaks off; the checks afterwards run under the normal limit.
        zido::test::FullDisk full(4096);
        d.control->addMusicFile(QString::fromStdString(source));
    }

    EXPECT_STREQ(d.page(0)->getAudioName(), "/m/before.mp3");
    EXPECT_FALSE(d.control->menuDataChanged());
    // The part that was written must be removed again, under a hidden name as well.
    EXPECT_TRUE(QDir(QString::fromStdString(data.resource())).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // addMusicFile() returned without waiting for an answer, so the alert is looked for once
    // pending events have been handled.
    ovtest::processEvents();
    QMessageBox* box = openMessageBox();
    ASSERT_NE(box, nullptr);
    // The alert names the file that could not be copied.
    EXPECT_TRUE(box->text().contains("long.wav"));
    box->close();
    ovtest::processEvents();
}

TEST(PallenorMusic, SizeAboveTheLimitAsksAndEscapeCancels)
{
    Designer d(3);
    QWidget window;
    window.show();
    // One byte below the limit of 2^30. No answer is queued, so an alert appearing here would
    // leave the test waiting.
    EXPECT_TRUE(d.control->confirmMusicSize(1073741823)); // no question
    answerNextAlert("OK");
    // Exactly 1073741824 already asks; the limit itself counts as too large.
    EXPECT_TRUE(d.control->confirmMusicSize(1073741824));
    answerNextAlert(QString());
    // The null title passed above makes the helper press Escape, which must count as a refusal.
    EXPECT_FALSE(d.control->confirmMusicSize(1073741824));
    answerNextAlert("Cancel");
    // 2^40 does not fit into 32 bits; a size cut down on the way would become 0 and pass without a
    // question.
    EXPECT_FALSE(d.control->confirmMusicSize(int64_t(1) << 40));
}

TEST(PallenorMusic, PanelOffersTheMusicTypesInBothCases)
{
    Designer d(1);
    auto* panel = qobject_cast<QFileDialog*>(d.control->musicPanel());
    ASSERT_NE(panel, nullptr);
    const QString filter = panel->nameFilters().join(' ');
    // Each type has to appear in lower and in upper case, because contains() compares
    // case-sensitively and so needs both spellings in the filter text.
    for (const char* type : {"mp3", "m4a", "wma", "ogg", "aac", "wav", "aiff", "ac3"}) {
        EXPECT_TRUE(filter.contains(QStringLiteral("*.%1").arg(type))) << type;
        EXPECT_TRUE(filter.contains(QStringLiteral("*.%1").arg(QString(type).toUpper()))) << type;
    }
    // One file can be chosen, and it has to exist.
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFile);
}

TEST(PallenorMusic, ThePanelOpensInTheMusicFolderFirstAndAddsTheChosenFile)
{
    ScopedDataHome data;
    Designer d(3);
    const std::string folder = zido::test::makeTempFolder("music");
    writeWav(folder + "/tune.wav", 1.0);
    auto* panel = qobject_cast<QFileDialog*>(d.control->musicPanel());
    ASSERT_NE(panel, nullptr);
    // A home of the test's own, with its Music folder.
    const std::string home = zido::test::makeTempFolder("home");
    // Copies of the old values, to be put back as soon as the panel has been opened.
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    setenv("HOME", home.c_str(), 1);
    // The desktop's user folder settings are read from the configuration folder; pointing it into
    // the test's home keeps the tester's own settings from choosing another Music folder.
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    char music[4096] = {0};
    const bool haveMusic = COVFileManager::GetUserMusicPath(music, sizeof music);
    // The folder is made before addMusic(), since a panel cannot be opened in a folder that does
    // not exist.
    QDir().mkpath(QString::fromUtf8(music));
    EXPECT_TRUE(PallenorState::shared().firstTime);
    d.control->addMusic();
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);
    // Restoring a null value with qputenv() leaves the variable set but empty, so one that was
    // unset before is removed.
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    // Asserted after the environment is restored: a failed ASSERT leaves the test at once and
    // would otherwise keep the false home for later tests.
    ASSERT_TRUE(haveMusic);
    EXPECT_EQ(QString::fromUtf8(music), QString::fromStdString(home + "/Music"));
    // Opening the panel uses up the first time, after which addMusic() no longer chooses the
    // folder.
    EXPECT_FALSE(PallenorState::shared().firstTime);
    EXPECT_EQ(panel->directory().absolutePath(), QDir(QString::fromUtf8(music)).absolutePath());

    // Cancelled: nothing happens.
    panel->reject();
    ovtest::processEvents();
    // addMusic() had returned with the panel still open; a file reaches the page only after the
    // panel is accepted.
    EXPECT_STREQ(d.page(0)->getAudioName(), "");

    // Later uses keep the panel's own folder; the chosen file goes to the page.
    panel->setDirectory(QString::fromStdString(folder));
    d.control->addMusic();
    EXPECT_EQ(panel->directory().absolutePath(), QString::fromStdString(folder));
    // fileNameEdit is the object name inside Qt's own file dialog.
    auto* name = panel->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText("tune.wav"); // as typed by the user
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's version with its checks still runs.
    static_cast<QDialog*>(panel)->accept(); // the panel checks the chosen file as a click on Open would
    ovtest::processEvents();
    EXPECT_STREQ(d.page(0)->getAudioName(), (data.resource() + "/tune.wav").c_str());
    EXPECT_EQ(d.control->musicPath()->text(), "tune.wav");
}

// ---- Added frames ----

TEST(PallenorAddFrame, NinePlusOneOnTheSecondToLastPageRemovesTheLastPage)
{
    // Ten titles at nine a page put a single one on the second page. The added frame takes it, and
    // the page left without titles is removed.
    Designer d(10, {{"Nine", "Classic", 9, 9}});
    ASSERT_EQ(d.model->getMenuCount(), 2);
    EXPECT_TRUE(d.control->addFrameActive());
    d.control->addFrame();
    EXPECT_EQ(d.page(0)->getFrame()->GetCount(), 10);
    // The page stores its number of frames apart from the frame list, and both have to grow
    // together.
    EXPECT_EQ(d.page(0)->getNuberOfFrame(), 10);
    EXPECT_STREQ(d.page(0)->frameAt(9)->getDescribe(), "Title 9");
    // Titles count from 0, so the tenth frame shows title 9 and carries the matching number.
    EXPECT_EQ(d.page(0)->frameAt(9)->getChapterThnumbnailIndex(), 9);
    EXPECT_EQ(d.page(0)->frameAt(9)->getSerialNumber(), 9);
    EXPECT_EQ(d.model->getMenuCount(), 1);
    EXPECT_EQ(d.control->tipsText(), "1/1");
    // The page has now reached ten frames and has also become the last one; either is a reason for
    // the button to be inactive.
    EXPECT_FALSE(d.control->addFrameActive());
    EXPECT_FALSE(d.page(0)->buttonAt(2)->IsVisible()); // no next page any more
    EXPECT_TRUE(d.control->menuDataChanged());

    d.control->addFrame(); // ten frames, and the last page: nothing
    EXPECT_EQ(d.page(0)->getFrame()->GetCount(), 10);
}

TEST(PallenorAddFrame, TenFramesGetNoMoreWhateverTheButton)
{
    // Fifteen titles leave five for the second page after the first has taken its tenth, so here
    // the limit of ten is tested without the last-page rule.
    Designer d(15, {{"Nine", "Classic", 9, 9}});
    d.control->addFrame();
    ASSERT_EQ(d.page(0)->getFrame()->GetCount(), 10);
    EXPECT_FALSE(d.control->addFrameActive());
    // The button is made active against the rule to show that addFrame() checks the limit itself
    // and does not rely on the button.
    d.control->setAddFrameBtnState(true);
    d.control->addFrame();
    EXPECT_EQ(d.page(0)->getFrame()->GetCount(), 10);
    EXPECT_EQ(d.model->getMenuCount(), 2);
}

TEST(PallenorAddFrame, PlacementAndTheTitlesMovingForward)
{
    // Two pages of two titles. The added frame takes title 2 from the second page, title 3 moves
    // up to its first frame and its second frame is left over.
    Designer d(4, {{"Two", "Classic", 2, 2}});
    ASSERT_EQ(d.model->getMenuCount(), 2);
    d.page(0)->frameAt(0)->setFrameRect(COVRectEx(40, 0, 170, 110));
    d.page(0)->frameAt(1)->setFrameRect(COVRectEx(30, 0, 170, 110));
    d.control->addFrame();
    ASSERT_EQ(d.page(0)->getFrame()->GetCount(), 3);
    const COVRectEx r = d.page(0)->frameAt(2)->getFrameRect();
    EXPECT_DOUBLE_EQ(r.x, 50);
    EXPECT_DOUBLE_EQ(r.y, 50);
    EXPECT_STREQ(d.page(0)->frameAt(2)->getDescribe(), "Title 2");
    ASSERT_EQ(d.model->getMenuCount(), 2);
    EXPECT_STREQ(d.page(1)->frameAt(0)->getDescribe(), "Title 3");
    EXPECT_EQ(d.page(1)->frameAt(0)->getChapterThnumbnailIndex(), 3);
    // A frame without a title goes back to its default text, is hidden and carries -1 in both
    // numbers, so it refers to no title.
    EXPECT_STREQ(d.page(1)->frameAt(1)->getDescribe(), "add text");
    EXPECT_FALSE(d.page(1)->frameAt(1)->IsVisiable());
    EXPECT_EQ(d.page(1)->frameAt(1)->getChapterThnumbnailIndex(), -1);
    EXPECT_EQ(d.page(1)->frameAt(1)->getSerialNumber(), -1);
    // The titles moved between pages, but there are still four: none was lost or doubled.
    EXPECT_EQ(d.control->getThumbnailCount(), 4);
}

// ---- Menu document ----

std::string dump(xmlNodePtr node)
{
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlNodeDump(buffer, nullptr, node, 0, 0);
    std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)));
    xmlBufferFree(buffer);
    return text;
}

// The first attribute called name of an element called element in the tree.
std::string attributeOf(xmlNodePtr node, const char* element, const char* name)
{
    // Goes through the siblings in document order, looking into each one's children before moving
    // on. An empty result from below means nothing was found there and the search continues.
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST element)) {
            xmlChar* value = xmlGetProp(node, BAD_CAST name);
            // An element without the attribute answers "(none)", which is not empty and therefore
            // ends the search; an element that is not there at all gives an empty string.
            std::string text = value ? reinterpret_cast<const char*>(value) : "(none)";
            // xmlGetProp() returns a copy that belongs to the caller.
            xmlFree(value);
            return text;
        }
        std::string inner = attributeOf(node->children, element, name);
        if (!inner.empty())
            return inner;
    }
    return std::string();
}

// The control hands over the root node, so it is freed here once its text has been taken.
std::string writeDocument(PallenorControl& control)
{
    xmlNodePtr root = control.getMenuXMLData();
    std::string text = dump(root);
    xmlFreeNode(root);
    return text;
}

TEST(PallenorDocument, WritesTheDocumentForm)
{
    Designer d(5);
    struct Case {
        unsigned char category;
        const char* word;
        unsigned char readBack;
    };
    // Categories 1 to 5 are written as words. 0 and 7 have none, are written empty and are read
    // back as 1, so an unknown category turns into Classic on the round trip.
    const Case cases[] = {{1, "Classic", 1}, {2, "Scenery", 2}, {3, "Abstract", 3}, {4, "Cartoon", 4},
                          {5, "Customs", 5}, {7, "", 1},        {0, "", 1}};
    for (const Case& c : cases) {
        d.page(0)->setCategory(c.category);
        const std::string doc = writeDocument(*d.control);
        EXPECT_NE(doc.find(std::string("category=\"") + c.word + "\""), std::string::npos) << int(c.category);
        // Loading replaces the pages, so page(0) is fetched anew after it and at the start of the
        // next row.
        ASSERT_TRUE(d.control->loadMenuXMLData(menulib::openMemory(doc)));
        EXPECT_EQ(d.page(0)->getCategory(), c.readBack) << int(c.category);
    }

    d.page(0)->buttonAt(1)->setButtonType(OV_MENU_BUTTON_NONE);
    std::string doc = writeDocument(*d.control);
    // A button of type none gets no buttonType at all: posRect follows the name directly. The
    // neighbouring button shows where the attribute stands otherwise.
    EXPECT_NE(doc.find("<Button name=\"BtnA1\" posRect="), std::string::npos);
    EXPECT_NE(doc.find("<Button name=\"BtnA0\" buttonType=\"OVMenuButton_Previous\""), std::string::npos);

    // A long caption is cut to 127 bytes on a character boundary: the document stays valid.
    std::string longCaption;
    for (int i = 0; i < 100; ++i)
        longCaption += "\xc3\xa9"; // 200 bytes
    d.page(0)->frameAt(0)->setDescribe(longCaption.c_str());
    xmlNodePtr root = d.control->getMenuXMLData();
    // Each character here takes two bytes, so 127 bytes would end in the middle of the 64th; 63
    // whole characters make 126.
    EXPECT_EQ(attributeOf(root, "Frame", "describe"), longCaption.substr(0, 126));
    xmlFreeNode(root);
    doc = writeDocument(*d.control);
    // Writing twice gives the same text, so writing does not alter the pages.
    EXPECT_EQ(doc, writeDocument(*d.control));
    ASSERT_TRUE(d.control->loadMenuXMLData(menulib::openMemory(doc)));
    EXPECT_EQ(std::string(d.page(0)->frameAt(0)->getDescribe()), longCaption.substr(0, 126));
}

TEST(PallenorDocument, NumbersFitTheReadersToken)
{
    Designer d(2);
    struct Case {
        COVRectEx rect;
    };
    // The rows try many decimals, a number with four digits before the point, one so small that a
    // general number format would write it with an exponent, and plain zeros.
    const Case cases[] = {
        {COVRectEx(166.666667, 166.666667, 12.5, 0.125)},
        {COVRectEx(-0.0000001, 1234.56789, 99.999999, 7)},
        {COVRectEx(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        d.page(0)->frameAt(0)->setFrameRect(c.rect);
        const std::string doc = writeDocument(*d.control);
        ASSERT_TRUE(d.control->loadMenuXMLData(menulib::openMemory(doc)));
        const COVRectEx r = d.page(0)->frameAt(0)->getFrameRect();
        // Rounded to the decimals that fit; a number cut at the token's end
        // would be off by 6.7e-4 (166.666) or 8.9e-4 (1234.567).
        EXPECT_NEAR(r.x, c.rect.x, 2e-4);
        EXPECT_NEAR(r.y, c.rect.y, 2e-4);
        EXPECT_NEAR(r.w, c.rect.w, 2e-4);
        EXPECT_NEAR(r.h, c.rect.h, 2e-4);
    }
}

// Compares the model's pages with values recorded earlier. names and music have one entry a page;
// rects, captions and titles run on across all pages, with f counting frames from the first page
// to the last.
void expectSamePages(PallenorModel& a, const std::vector<std::string>& names, const std::vector<COVRectEx>& rects,
                     const std::vector<std::string>& captions, const std::vector<std::string>& music,
                     const std::vector<int>& titles)
{
    size_t f = 0;
    // Guards the indexing by page below. A failed ASSERT leaves this helper but not the test that
    // called it.
    ASSERT_EQ(a.getMenuCount(), static_cast<int>(names.size()));
    for (int p = 0; p < a.getMenuCount(); ++p) {
        COVMenuTemplate* page = a.pageAt(p);
        EXPECT_EQ(page->getImageID(), names[p]);
        EXPECT_EQ(page->getAudioName(), music[p]);
        for (int i = 0; i < page->getFrame()->GetCount(); ++i, ++f) {
            // More frames than recorded stop the comparison before it reads past the end; the last
            // check catches too few.
            ASSERT_LT(f, rects.size());
            const COVRectEx r = page->frameAt(i)->getFrameRect();
            // The reader keeps 9 characters a number: compared to a ten-thousandth.
            EXPECT_NEAR(r.x, rects[f].x, 1e-4);
            EXPECT_NEAR(r.y, rects[f].y, 1e-4);
            EXPECT_NEAR(r.w, rects[f].w, 1e-4);
            EXPECT_NEAR(r.h, rects[f].h, 1e-4);
            EXPECT_EQ(page->frameAt(i)->getDescribe(), captions[f]);
            EXPECT_EQ(page->frameAt(i)->getChapterThnumbnailIndex(), titles[f]);
        }
    }
    EXPECT_EQ(f, rects.size());
}

TEST(PallenorDocument, RoundTripAlsoUnderADecimalCommaLocale)
{
    ScopedDataHome data;
    Designer d(7);
    // & and < have a meaning in XML and must be escaped on writing to come back unchanged.
    d.page(0)->frameAt(1)->setDescribe("Beach & <sea>");
    d.page(1)->setAudioName((data.resource() + "/x.mp3").c_str());
    // The named music really exists, so a check for missing music on loading has no reason to
    // change the path.
    zido::test::writeFile(data.resource() + "/x.mp3", "x");
    std::vector<std::string> names, captions, music;
    std::vector<COVRectEx> rects;
    std::vector<int> titles;
    // Everything is recorded before the first document is written, because loading replaces the
    // pages these values come from.
    for (int p = 0; p < d.model->getMenuCount(); ++p) {
        names.push_back(d.page(p)->getImageID());
        music.push_back(d.page(p)->getAudioName());
        for (int i = 0; i < d.page(p)->getFrame()->GetCount(); ++i) {
            rects.push_back(d.page(p)->frameAt(i)->getFrameRect());
            captions.push_back(d.page(p)->frameAt(i)->getDescribe());
            titles.push_back(d.page(p)->frameAt(i)->getChapterThnumbnailIndex());
        }
    }
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        // setlocale() returns a pointer into storage that the next call may overwrite, so the name
        // is copied.
        const std::string old = std::setlocale(LC_ALL, nullptr);
        const bool haveLocale = std::setlocale(LC_ALL, locale) != nullptr;
        EXPECT_TRUE(haveLocale) << locale;
        // Writing and reading both happen under the test locale. Where a decimal comma is in
        // force, C's number functions write 12,5 and stop reading 12.5 at the point, which would
        // spoil the rectangles.
        const std::string doc = writeDocument(*d.control);
        ASSERT_TRUE(d.control->loadMenuXMLData(menulib::openMemory(doc)));
        std::setlocale(LC_ALL, old.c_str());
        SCOPED_TRACE(locale + std::string(haveLocale ? "" : " (not installed)"));
        expectSamePages(*d.model, names, rects, captions, music, titles);
        // By now the old locale is back, so this also shows that a document's text does not depend
        // on the locale it was written under.
        EXPECT_EQ(doc, writeDocument(*d.control));
    }
    EXPECT_EQ(d.control->tipsText(), "1/2");
    EXPECT_FALSE(d.page(0)->getBackground16x9()->getThumbnail().isNull()); // pictures resolved from the library
    EXPECT_FALSE(d.page(0)->frameAt(0)->getThumbnail().isNull());
}

TEST(PallenorDocument, FourByThreePagesReadBackAsFourByThree)
{
    Designer d(3);
    d.control->setPixAspect(OV_PIX_ASPECT_4X3);
    const COVRectEx before = d.page(0)->frameAt(0)->getFrameRect();
    const std::string doc = writeDocument(*d.control);
    EXPECT_NE(doc.find("pixelAspect=\"4x3\""), std::string::npos);
    // The designer is put back to 16:9, so that the 4:3 found after loading can come only from the
    // document.
    d.control->setPixAspect(OV_PIX_ASPECT_16X9);
    ASSERT_TRUE(d.control->loadMenuXMLData(menulib::openMemory(doc)));
    EXPECT_EQ(d.model->getPixAspect(), OV_PIX_ASPECT_4X3);
    EXPECT_FALSE(d.control->scaleTo4x3Active());
    EXPECT_NEAR(d.page(0)->frameAt(0)->getFrameRect().w, before.w, 1e-4);
    // The background for 4:3 is there together with its picture, which was looked up again on
    // loading.
    EXPECT_FALSE(d.page(0)->getBackground4x3()->getThumbnail().isNull());
}

TEST(PallenorDocument, NoTitlesOrNoPages)
{
    Designer d(7);
    d.page(0)->frameAt(0)->setDescribe("Kept?");
    const std::string doc = writeDocument(*d.control);

    // Without titles the document's pages give way to the library's first template.
    d.info.setCount(0);
    ASSERT_TRUE(d.control->loadMenuXMLData(menulib::openMemory(doc)));
    EXPECT_EQ(d.model->getMenuCount(), 1);
    // The default text instead of "Kept?" shows that the document's page was dropped and not
    // merely reduced.
    EXPECT_STREQ(d.page(0)->frameAt(0)->getDescribe(), "add text");
    EXPECT_EQ(d.control->tipsText(), "1/1");

    // A document without pages is refused and the pages stay.
    d.info.setCount(7);
    // Builds the pages for seven titles again, which gives the two that the refused document must
    // leave alone.
    d.control->menuNeedsReload();
    zido::test::LogCapture log;
    EXPECT_FALSE(d.control->loadMenuXMLData(
        menulib::openMemory("<CustomTemplateList><TemplateInfo defaultTemplateIndex=\"3\"/></CustomTemplateList>")));
    EXPECT_EQ(d.model->getMenuCount(), 2);
    // The document names template 3, but the model still has 0: nothing of a refused document is
    // taken over.
    EXPECT_EQ(d.model->currentTemplateIndex, 0);
    EXPECT_TRUE(log.contains("holds no page"));
}

// ---- Music field ----

TEST(OVMenuMusicField, DeleteButtonFollowsThePointerAndTheValue)
{
    QWidget window;
    auto* field = new OVMenuMusicField(&window);
    field->setGeometry(0, 0, 200, 22);
    field->awakeFromNib();
    window.show();
    QToolButton* button = field->deleteButton();
    ASSERT_NE(button, nullptr);
    const COVRectEx frame = OVUnflipRect(QRectF(button->geometry()), field->height());
    // The button is 18 square and stands 2 from the right edge of the 200 wide field: 200 - 18 - 2
    // = 180. In the height of 22 it leaves 2 above and below.
    EXPECT_TRUE(OVRectNearlyEqual(frame, COVRectEx(180, 2, 18, 18)));

    int deleted = 0;
    field->setDelBtnAction([&] { ++deleted; });
    // An old tooltip must go when the pointer enters a field without music, not just fail to be
    // renewed.
    field->setToolTip("stale");
    ovtest::enter(field, QPointF(10, 10));
    EXPECT_TRUE(button->isHidden());
    EXPECT_EQ(field->toolTip(), "");

    field->setText("song.mp3");
    field->setFullPath("/music/song.mp3");
    // The pointer enters again because the button and the tooltip are brought up to date on
    // entering.
    ovtest::enter(field, QPointF(10, 10));
    EXPECT_FALSE(button->isHidden());
    // The field shows the short name, the tooltip the whole path.
    EXPECT_EQ(field->toolTip(), "/music/song.mp3");
    button->click();
    EXPECT_EQ(deleted, 1);
    ovtest::leave(field);
    EXPECT_TRUE(button->isHidden());
    // The user cannot type into the field; its value is set by code.
    EXPECT_TRUE(field->isReadOnly());
}

// From the keyboard: a Tab stop only while it holds music, and Delete or
// Backspace there removes it as the button does; other keys change nothing.
TEST(OVMenuMusicField, DeleteKeyRemovesTheMusicLikeTheButton)
{
    QWidget window;
    auto* field = new OVMenuMusicField(&window);
    field->setGeometry(0, 30, 200, 22);
    field->awakeFromNib();
    window.show();
    int deleted = 0;
    // The field reports the wish to remove and leaves the removing to the action, so the action
    // here clears the text itself.
    field->setDelBtnAction([&] { ++deleted; field->clear(); });
    struct Case {
        const char* name;
        QString value;
        Qt::Key key;
        bool tabStop, removes;
    };
    const Case cases[] = {
        {"empty", QString(), Qt::Key_Delete, false, false},
        {"Delete", QStringLiteral("song.mp3"), Qt::Key_Delete, true, true},
        {"Backspace", QStringLiteral("song.mp3"), Qt::Key_Backspace, true, true},
        {"a letter", QStringLiteral("song.mp3"), Qt::Key_X, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deleted = 0;
        field->setText(c.value);
        // Strong focus includes Tab. It has to follow setText(), since the rows reuse one field
        // and go from empty to filled.
        EXPECT_EQ(field->focusPolicy() == Qt::StrongFocus, c.tabStop);
        // An empty field is no Tab stop, so there is no key press to test there.
        if (!c.tabStop)
            continue;
        ovtest::keyPress(field, c.key);
        EXPECT_EQ(deleted, c.removes ? 1 : 0);
        // The text goes exactly in the rows where the action ran; a letter changes nothing, as the
        // field is read-only.
        EXPECT_EQ(field->text().isEmpty(), c.removes);
    }
}

} // namespace

TEST(PallenorControl, ControlsCarryANameAndTheUsersWord)
{
    Designer d(4);
    QWidget* view = d.control->dvdMenuView();
    // Object name on the left, accessible name on the right. The first is for finding a widget in
    // code, the second is what assistive tools read to the user.
    const std::pair<const char*, const char*> expected[] = {
        {"DVDMenuCanvas", "Menu Page"},
        {"DVDMenuPreviousPage", "Previous Page"},
        {"DVDMenuNextPage", "Next Page"},
        {"DVDMenuAddFrame", "Add Frame"},
        {"DVDMenu4x3Button", "4:3"},
        {"DVDMenu16x9Button", "16:9"},
        {"DVDMenuTemplatesButton", "Templates"},
        {"DVDMenuElementsButton", "Elements"},
        {"DVDMenuMusicButton", "Music"},
        {"DVDMenuMusicField", "Menu Music"},
        {"DVDMenuMusicDelete", "Remove Music"},
        {"DVDMenuCategoryBox", "Category"},
        {"DVDMenuLibraryKindBox", "Library Kind"},
        {"DVDMenuLibraryList", "Library"},
        {"DVDMenuCaptionField", "Caption"},
        {"DVDMenuCaptionSize", "Size"},
        {"DVDMenuFontButton", "Font"},
        {"DVDMenuColourButton", "Colour"},
        {"DVDMenuColourWell", "Caption Colour"},
        {"DVDMenuSizeToAll", "Size to All"},
        {"DVDMenuColourToAll", "Colour to All"},
        {"DVDMenuApplyToAll", "Apply to All"},
    };
    for (const auto& [name, word] : expected) {
        SCOPED_TRACE(name);
        // The search goes through the whole tree below the view. The caption editor's widgets are
        // found although no caption was opened, so they exist from the start.
        const QList<QWidget*> found = view->findChildren<QWidget*>(QString::fromLatin1(name));
        // Exactly one: a name used twice would make a lookup by name ambiguous.
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found.front()->accessibleName(), QString::fromLatin1(word));
    }
    // The panels the designer opens are found by name too.
    EXPECT_EQ(d.control->musicPanel()->objectName(), QStringLiteral("DVDMenuMusicPanel"));
}
