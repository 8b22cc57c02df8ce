// The explorer panel's controller: category commands, deleting, the list's
// selection, drag out and reordering, drops on the list and the tree, zoom,
// and the recording hand-over.
#include "ExplorerFakes.h"
#include "ExplorerTestSupport.h"
#include "LVExplorerControl.h"
#include "LVThumbnailService.h"
#include "OVSoundCaptureControl.h"

#include "CLVMusicSlide.h"
#include "CLVPictrueRcContext.h"
#include "CLVPictrueSlide.h"
#include "LVResourceSupport.h"
#include "OVCoreLib/COVLocalizedStrings.h"
#include "TestSupport.h"
#include "OVImageListView.h"
#include "OVTreeListControl.h"
#include "OVTreeListItemControl.h"
#include "OVUITestSupport.h"

#include <OVUI/LVInlineEditField.h>
#include <OVUI/OVDragResourceData.h>
#include <OVUI/OVUIGeometry.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QElapsedTimer>
#include <QPushButton>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QSlider>

#include <gtest/gtest.h>

#include <filesystem>

using explorertest::ExplorerWorld;
using explorertest::waitUntil;
namespace fs = std::filesystem;

namespace {

// Puts a real model and a real LVExplorerControl on a fake main control, with the panel shown in
// that fake's window. The world is only asked for, not used, so a test has to set one up before
// the controller exists.
struct Explorer {
    explicit Explorer(ExplorerWorld& world)
        : main(&model)
        , control(&main)
    {
        (void)world;
        control.m_viewExplorer()->setParent(&main.window);
        control.m_viewExplorer()->setGeometry(0, 0, 674, 560);
        control.m_viewExplorer()->show();
        ovtest::processEvents();
    }
    CLVRcLibrary* library() { return model.getRcLibrary(); }
    CLVResourceCategory* selected() { return model.getSelectCategory(); }
    // Answers the alert sheet that shows with the button of that index.
    bool answer(int button)
    {
        // Alerts may come up later than the call that caused them, hence the wait of up to three
        // seconds. Button 0 means OK and any other number Cancel; the result is false when no
        // alert or no such button appears.
        if (!waitUntil([&] { return control.currentAlert() != nullptr; }, 3000))
            return false;
        QMessageBox* box = control.currentAlert();
        const QList<QAbstractButton*> buttons = box->buttons();
        // Buttons in reading order: find the one whose text is the wanted one.
        const QString wanted = QString::fromUtf8(OVLocalizedString(button == 0 ? "LV_C_OK" : "LV_C_CANCEL"));
        for (QAbstractButton* b : buttons)
            if (b->text() == wanted) {
                // The click may delete the box, so it is watched through a QPointer.
                QPointer<QMessageBox> guard(box);
                b->click();
                // Deferred deletes are delivered by hand until the box is gone or hidden.
                // Otherwise a second answer straight after could find the old box in place of the
                // next question.
                waitUntil([&] {
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    return !guard || !guard->isVisible();
                }, 3000);
                ovtest::processEvents();
                return true;
            }
        return false;
    }
    // Titles of group 3, which holds My Pictures at 0, My Music at 1 and the user's own categories
    // from 2 on.
    std::vector<std::string> groupNames()
    {
        std::vector<std::string> out;
        for (int i = 0; i < library()->getCategoryCountByGroup(3); ++i)
            out.push_back(library()->getCategoryByIndex_group(i, 3)->getName());
        return out;
    }
    std::vector<std::string> resourceNames(const char* category)
    {
        std::vector<std::string> out;
        for (int i = 0; i < library()->getResourceCountByCategoryID(category); ++i)
            out.push_back(library()->getResourceByIndexForCategory(i, category)->getContext()->getName());
        return out;
    }
    // In the selector's own order, so a test that cares only about membership sorts the result
    // first.
    std::vector<int> selection() { return control.selector().allocArray(); }
    // The order of these members matters: main is built from &model and control from &main, and
    // they are destroyed the other way round.
    LVExplorerModel model;
    FakeMainControl main;
    LVExplorerControl control;
};

// Writes a real file into the folder, then describes it by its bare file name, which serves as
// path and title alike. Each type other than a picture gets 0.3 s of MP3.
CLVResource* userResource(const std::string& folder, const char* id, const char* category, const char* file,
                          LVResourceType type)
{
    if (type == LV_RESOURCE_PICTURE)
        explorertest::writePicture(folder, file, 40, 30, 0x5080c0);
    else
        explorertest::writeMp3(folder, file, 0.3);
    auto* r = new CLVResource(LV_STATE_USER, type);
    r->setID(id);
    r->setCategoryID(category);
    CLVRcContext* c = LVCreateRcContext(type);
    c->setPath(file);
    c->setName(file);
    r->setContext(c);
    return r;
}

// Adds a user category through the command and gives it resources.
std::string newCategoryWith(Explorer& e, ExplorerWorld& world, const std::vector<std::pair<const char*, LVResourceType>>& files)
{
    e.control.addCategory();
    // addCategory selects the category it makes, which is how its ID is found here.
    const std::string id = e.selected()->getID();
    int n = 0;
    // Resource IDs are the category's ID plus a running number in the order given: the first file
    // is id-0, the second id-1. The tests below look resources up by these.
    for (const auto& [file, type] : files)
        e.library()->addResource(
            userResource(world.resourceDir(), (id + "-" + std::to_string(n++)).c_str(), id.c_str(), file, type));
    return id;
}

} // namespace

// Screen readers and the journey test find the panel's controls by name:
// each has an object name and the user's word for it.
TEST(LVExplorerControl, ControlsCarryNamesAndTheUsersWords)
{
    ExplorerWorld world;
    world.writeSampleList({}, {});
    Explorer e(world);
    const struct {
        const char* objectName;
        const char* accessibleName;
    } controls[] = {
        {"LVExplorerList", "Pictures and Music"},
        {"LVExplorerCategoryList", "Categories"},
        {"addViewButton", "Add Resources"},
        {"LVExplorerAddButton", "Add Resources"},
        {"LVExplorerRecordButton", "Record"},
        {"LVExplorerNewCategoryButton", "Add Category"},
        {"LVExplorerZoomOutButton", "Smaller Thumbnails"},
        {"LVExplorerZoomInButton", "Larger Thumbnails"},
        {"LVExplorerFoldButton", "Fold Explorer"},
        {"LVExplorerSizeSlider", "Thumbnail Size"},
    };
    QWidget* panel = e.control.m_viewExplorer();
    for (const auto& c : controls) {
        // Two buttons share the words "Add Resources", so the lookup goes by object name, which
        // must match exactly one widget in the panel.
        const QList<QWidget*> found = panel->findChildren<QWidget*>(QString::fromLatin1(c.objectName));
        ASSERT_EQ(found.size(), 1) << c.objectName;
        EXPECT_EQ(found.first()->accessibleName().toStdString(), c.accessibleName) << c.objectName;
    }
    // The category rows carry their titles.
    QStringList titles;
    for (QWidget* row : panel->findChildren<QWidget*>(QStringLiteral("OVTreeListRow")))
        if (!row->isHidden())
            titles << row->accessibleName();
    EXPECT_TRUE(titles.contains(QStringLiteral("My Pictures"))) << titles.join(", ").toStdString();
    EXPECT_TRUE(titles.contains(QStringLiteral("My Music"))) << titles.join(", ").toStdString();
}

TEST(LVExplorerControl, CategoryCommandsNameRenameAndDelete)
{
    ExplorerWorld world;
    world.writeSampleList({}, {});
    Explorer e(world);
    e.control.addCategory();
    e.control.addCategory();
    EXPECT_EQ(e.groupNames(), (std::vector<std::string>{"My Pictures", "My Music", "New item1", "New item2"}));
    // The new category is selected: with the two built-in ones at 0 and 1, "New item2" stands at
    // 3.
    EXPECT_EQ(e.model.getSelectCategoryChildIndex(), 3);
    ovtest::processEvents();
    EXPECT_FALSE(e.control.addView()->isHidden()); // empty user category

    // Deleting the empty "New item1" (the first user category) selects My Music.
    ASSERT_TRUE(e.control.OVTLC_Delegate_WillDeleteItem(3, 2, 1, nullptr));
    EXPECT_EQ(e.model.getSelectCategoryChildIndex(), 1);
    e.control.addCategory();
    // The number freed by the deletion is used again, while the category itself is appended at the
    // end. The row at 2 is now "New item2" and the one at 3 "New item1", which the renames below
    // rely on.
    EXPECT_EQ(e.groupNames(), (std::vector<std::string>{"My Pictures", "My Music", "New item2", "New item1"}));
    // Deleting an empty one selects the one above.
    e.control.addCategory(); // New item3 at 4
    ASSERT_TRUE(e.control.OVTLC_Delegate_WillDeleteItem(3, 4, 1, nullptr));
    EXPECT_EQ(e.model.getSelectCategoryChildIndex(), 3);
    EXPECT_FALSE(e.control.OVTLC_Delegate_WillDeleteItem(3, 0, 1, nullptr)); // built-in

    // Renames: a taken name warns and keeps the old one; empty is refused.
    EXPECT_FALSE(e.control.OVTLC_Delegate_WillEditItem(3, 1, 1, nullptr));
    EXPECT_TRUE(e.control.OVTLC_Delegate_WillEditItem(3, 2, 1, nullptr));
    // Row 2 is "New item2" here, so both names belong to someone else: one to a built-in category,
    // one to another user category.
    for (const char* taken : {"My Pictures", "New item1"}) {
        EXPECT_FALSE(e.control.OVTLC_Delegate_endEditItem(taken, 3, 2, 1, nullptr));
        // The warning has to be closed before the next attempt, or the following answer would find
        // this one.
        EXPECT_TRUE(e.answer(0)) << taken;
        EXPECT_EQ(e.groupNames()[2], "New item2");
    }
    EXPECT_FALSE(e.control.OVTLC_Delegate_endEditItem("", 3, 2, 1, nullptr));
    EXPECT_TRUE(e.control.OVTLC_Delegate_endEditItem("Holidays", 3, 2, 1, nullptr));
    // The library file is written in the background; a second model may read it only when the
    // writes are through.
    e.library()->waitForWrites();
    {
        LVExplorerModel second; // the library file follows, renames included
        EXPECT_EQ(second.OVTLC_DataSource_getItemTitle(3, 2, 1, nullptr), "Holidays");
        EXPECT_EQ(second.OVTLC_DataSource_getItemTitle(3, 3, 1, nullptr), "New item1");
        // Two built-in and two user categories: "New item3" was deleted above and must not come
        // back from the file.
        EXPECT_EQ(second.OVTLC_DataSource_getChildCountByParentIndex(3, nullptr), 4);
    }
    ovtest::saveRendering(ovtest::renderWidget(e.control.m_viewExplorer()), "explorer-categories");
}

// A name pasted into the category or the photo title editor that the
// library file cannot hold (a control character, a non-character, half of
// a surrogate pair) is refused with a word, and the name and the file stay
// as they were; an ordinary name then goes through and reads back whole.
TEST(LVExplorerControl, RenamesRefuseWhatTheLibraryFileCannotHold)
{
    ExplorerWorld world;
    world.writeSampleList({}, {});
    Explorer e(world);
    const std::string id = newCategoryWith(e, world, {{"a.png", LV_RESOURCE_PICTURE}});
    // Written at once so that the snapshot below holds the finished category and picture. Each
    // refused rename is compared with it byte for byte.
    ASSERT_TRUE(e.library()->writeNow(world.resourceDir().c_str()));
    const std::string libraryFile = world.resourceDir() + "/lvResourceConfig.xml";
    const std::string before = zido::test::readFile(libraryFile);
    OVTreeListControl* tree = e.control.treeListControl();
    OVImageListView* list = e.control.explorerView();
    // Lets the new row and the picture be laid out before they are clicked.
    ovtest::processEvents();

    // Types the name into the editor the user opens with a double click and commits it with Return.
    enum Editor { Category, Title };
    // Goes through the real editors rather than the delegate calls. It returns false when the
    // double click opens no editor, so a missed click is not mistaken for a refused name.
    const auto rename = [&](Editor editor, const QString& name) {
        LVInlineEditField* field = nullptr;
        if (editor == Category) {
            OVTreeListItemControl* row = tree->childRow(3, 2);
            ovtest::doubleClick(row->getItemView(), QPointF(60, 12));
            field = row->isEditing() ? row->editor() : nullptr;
        } else {
            const QPointF at = OVFlipRect(list->getItemTitleEditRect(0), list->height()).center();
            ovtest::doubleClick(list, at);
            // The title field counts only while item 0 is the one being edited.
            field = list->editItemIndex() == 0 ? list->titleField() : nullptr;
        }
        if (!field)
            return false;
        field->setText(name);
        ovtest::keyPress(field, Qt::Key_Return);
        ovtest::processEvents();
        return true;
    };
    const QString refusal = QString::fromUtf8(OVLocalizedString("LV_E_TP_NAME_CANNOT_BE_KEPT"));
    struct Case {
        const char* what;
        QString name;
    };
    // None of these characters may stand in an XML 1.0 document. Each is joined to the harmless
    // "Trip", so it alone can be the reason for the refusal. The low surrogate comes first in its
    // name, with no high one before it to complete a pair.
    const Case cases[] = {
        {"a pasted bell", QStringLiteral("Trip\a")},
        {"an escape sequence", QStringLiteral("Trip\x1b[1m")},
        {"U+FFFE", QStringLiteral("Trip") + QChar(0xFFFE)},
        {"U+FFFF", QStringLiteral("Trip") + QChar(0xFFFF)},
        {"a lone high surrogate", QStringLiteral("Trip") + QChar(0xD83D)},
        {"a lone low surrogate", QChar(0xDE00) + QStringLiteral("Trip")},
    };
    for (const Editor editor : {Category, Title})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(editor == Category ? "category: " : "title: ") + c.what);
            // Selects the user category again on each pass, so that every case starts from the
            // same selection and the list shows its picture.
            e.control.OVTLC_Delegate_SingSlectItem(3, 2, nullptr);
            ASSERT_EQ(e.selected()->getID(), id);
            ovtest::processEvents();
            ASSERT_TRUE(rename(editor, c.name));
            ASSERT_TRUE(waitUntil([&] { return e.control.currentAlert() != nullptr; }, 3000));
            EXPECT_EQ(e.control.currentAlert()->text(), refusal);
            EXPECT_TRUE(e.answer(0));
            // The refused name must not show up in memory either: the category keeps its title,
            // and the picture below its own.
            EXPECT_EQ(e.groupNames()[2], "New item1");
            EXPECT_EQ(e.resourceNames(id.c_str()), std::vector<std::string>{"a.png"});
            EXPECT_EQ(zido::test::readFile(libraryFile), before);
        }

    // Names the file can hold, non-ASCII and a tab among them, are kept.
    ASSERT_TRUE(rename(Category, QStringLiteral("Été \U0001F600")));
    EXPECT_EQ(e.control.currentAlert(), nullptr);
    // The tab is a control character too, but one that XML allows, so the refusal must not cover
    // the whole range.
    ASSERT_TRUE(rename(Title, QStringLiteral("Plage\t\u5199\u771F")));
    EXPECT_EQ(e.control.currentAlert(), nullptr);
    e.library()->waitForWrites();
    LVExplorerModel second;
    // A file with a character it cannot hold would not read back; this shows that the accepted
    // names left it whole.
    EXPECT_FALSE(second.getRcLibrary()->wasDamaged());
    // In UTF-16, U+1F600 is the pair D83D DE00, the same two halves that were refused one by one
    // above. Together they are an ordinary character.
    EXPECT_EQ(second.OVTLC_DataSource_getItemTitle(3, 2, 1, nullptr), QStringLiteral("Été \U0001F600"));
    EXPECT_STREQ(second.getRcLibrary()->getResourceByID((id + "-0").c_str())->getContext()->getName(),
                 "Plage\t\u5199\u771F");
}

TEST(LVExplorerControl, DeletingANonEmptyCategoryAsksOnceOrTwice)
{
    ExplorerWorld world;
    world.writeSampleList({}, {});
    Explorer e(world);
    const std::string id = newCategoryWith(e, world, {{"a.png", LV_RESOURCE_PICTURE}, {"b.mp3", LV_RESOURCE_MUSIC}});
    // The new category's row, 2 here, as the two built-in ones come before it.
    const int64_t child = e.model.getSelectCategoryChildIndex();

    // Asked once; Cancel keeps everything.
    EXPECT_FALSE(e.control.OVTLC_Delegate_WillDeleteItem(3, child, 1, nullptr));
    // The delete call returned false because it only put up the question; the category goes, if at
    // all, once that is answered. An empty category is deleted at once and gives true.
    ASSERT_TRUE(e.answer(1));
    EXPECT_NE(e.library()->getCategoryByID(id.c_str()), nullptr);

    // Used by a slideshow: asked a second time; Cancel there keeps everything.
    auto* show = new CLVSlideshow;
    show->setRcLibrar(e.library());
    auto* slide = new CLVPictrueSlide;
    // The slide names the picture by resource ID, id-0 being a.png. This use in a slideshow is
    // what brings the second question.
    slide->setID((id + "-0").c_str());
    slide->setKeepTime(LVTime(3000));
    show->addSlide(slide, LV_TRACK_VIDEO);
    e.main.manager.addSlideshow(show);
    EXPECT_FALSE(e.control.OVTLC_Delegate_WillDeleteItem(3, child, 1, nullptr));
    ASSERT_TRUE(e.answer(0));
    // Cancelling the second question must undo the consent to the first: category, slide and the
    // unsaved mark are all checked to be untouched.
    ASSERT_TRUE(e.answer(1));
    EXPECT_NE(e.library()->getCategoryByID(id.c_str()), nullptr);
    EXPECT_EQ(show->getSlideCountByTrackType(LV_TRACK_VIDEO), 1);
    EXPECT_FALSE(e.main.manager.getNeedSave());

    // OK at both: gone, with its resources, and the slide leaves the show;
    // the files stay in the resource folder.
    EXPECT_FALSE(e.control.OVTLC_Delegate_WillDeleteItem(3, child, 1, nullptr));
    ASSERT_TRUE(e.answer(0));
    // The first OK agrees to deleting a category that is not empty, the second to removing what a
    // slideshow uses.
    ASSERT_TRUE(e.answer(0));
    EXPECT_EQ(e.library()->getCategoryByID(id.c_str()), nullptr);
    EXPECT_EQ(e.library()->getResourceCountByCategoryID(id.c_str()), 0);
    EXPECT_EQ(show->getSlideCountByTrackType(LV_TRACK_VIDEO), 0);
    EXPECT_TRUE(e.main.manager.getNeedSave()); // the dropped slide is a change: a quit asks
    // The selection moves to the row above, from 2 to 1, which is My Music.
    EXPECT_EQ(e.model.getSelectCategoryChildIndex(), child - 1);
    // Only the library entry goes with a category. Deleting a resource by itself removes its file
    // as well, as the next test shows.
    EXPECT_TRUE(fs::exists(world.resourceDir() + "/a.png"));
    e.library()->waitForWrites();
    LVExplorerModel second;
    EXPECT_EQ(second.getRcLibrary()->getCategoryByID(id.c_str()), nullptr);
}

TEST(LVExplorerControl, DeletingResourcesTakesOnlyUserCopies)
{
    ExplorerWorld world;
    world.writeSampleList({{"1", "s1.mp3"}, {"2", "s2.mp3"}}, {"s1.mp3", "s2.mp3"});
    Explorer e(world);
    // My Music now holds s1, s2, mine and other at 0 to 3; the selection below counts on these
    // places.
    e.library()->addResource(userResource(world.resourceDir(), "mine", "2", "mine.mp3", LV_RESOURCE_MUSIC));
    e.library()->addResource(userResource(world.resourceDir(), "other", "2", "other.mp3", LV_RESOURCE_MUSIC));
    auto* show = new CLVSlideshow;
    show->setRcLibrar(e.library());
    auto* music = new CLVMusicSlide;
    music->setID("mine");
    music->setKeepTime(LVTime(300));
    show->addSlide(music, LV_TRACK_AUDIO);
    e.main.manager.addSlideshow(show);

    ASSERT_TRUE(e.control.OVTLC_Delegate_SingSlectItem(3, 1, nullptr));
    e.control.OVILV_Delegate_SingleSelectItem(0, nullptr);
    e.control.OVILV_Delegate_AddSelectItem(1, nullptr);
    e.control.OVILV_Delegate_AddSelectItem(2, nullptr);
    e.control.OVILV_Delegate_AddSelectItem(3, nullptr);
    e.control.OVILV_Delegate_AddSelectItem(3, nullptr); // toggled off again
    // Index 3 was added twice and so dropped out again, which leaves both samples and "mine"
    // selected.
    EXPECT_EQ(e.selection(), (std::vector<int>{0, 1, 2}));
    // Any non-null pointer marks the preview as loaded, so the nullptr expected below shows that
    // deleting emptied it.
    e.main.preview.loaded = reinterpret_cast<IOVDecoderInterface*>(0x1);
    e.control.OVILV_Delegate_DeleteKeyDown(nullptr);
    ASSERT_TRUE(e.answer(0)); // "mine" is used by a slideshow
    // The samples were selected too but stay, and "other" stays because it was not selected.
    EXPECT_EQ(e.resourceNames("2"), (std::vector<std::string>{"s1.mp3", "s2.mp3", "other.mp3"}));
    e.library()->waitForWrites(); // the file goes once the library no longer names it
    EXPECT_FALSE(fs::exists(world.resourceDir() + "/mine.mp3"));
    EXPECT_TRUE(fs::exists(world.resourceDir() + "/other.mp3"));
    EXPECT_EQ(e.selection(), std::vector<int>{});
    EXPECT_EQ(e.main.preview.loaded, nullptr);
    EXPECT_EQ(show->getSlideCountByTrackType(LV_TRACK_AUDIO), 0);
    EXPECT_TRUE(e.main.manager.getNeedSave()); // the dropped slide is a change: a quit asks
    EXPECT_GE(e.main.viewUpdates, 1);
    // Cleared so that the last check of this test speaks for the second deletion alone.
    e.main.manager.setNeedSave(false);

    // A user copy selected with others: the indexes shift with the removal.
    e.control.OVILV_Delegate_SingleSelectItem(2, nullptr);
    // The list is now s1, s2, other: the user copy at 2 is selected together with the sample at 1,
    // and only the copy may go.
    e.control.OVILV_Delegate_AddSelectItem(1, nullptr);
    // Calls the deleting step directly, without the key press and its question.
    e.control.deleteSelectResourceEnd();
    EXPECT_EQ(e.resourceNames("2"), (std::vector<std::string>{"s1.mp3", "s2.mp3"}));
    EXPECT_EQ(e.selection(), std::vector<int>{});
    EXPECT_FALSE(e.main.manager.getNeedSave()); // no slide used it
}

TEST(LVExplorerControl, DragOutOffersOneTypePerKindWithoutTheClipboard)
{
    ExplorerWorld world;
    world.writeSampleList({}, {});
    Explorer e(world);
    // IDs id-0 to id-3 in this order, so the pictures expected below are id-0 and id-2.
    const std::string id = newCategoryWith(e, world, {{"a.png", LV_RESOURCE_PICTURE},
                                                      {"s.mp3", LV_RESOURCE_MUSIC},
                                                      {"b.png", LV_RESOURCE_PICTURE},
                                                      {"gone.png", LV_RESOURCE_PICTURE}});
    // Removed behind the library's back: the resource is still listed and selected, but has no
    // file to offer.
    fs::remove(world.resourceDir() + "/gone.png");
    // A marker: a drag must leave the clipboard alone, which the check after the drag confirms.
    QGuiApplication::clipboard()->setText("keep me");
    e.control.OVILV_Delegate_SelectAllItem(nullptr);
    // Three pictures and one sound give two types, one for each kind and not one for each item.
    EXPECT_EQ(e.control.OVILV_Delegate_GetDragOutCostomType(nullptr),
              (QStringList{OVDragTypeVideo, OVDragTypeAudio}));
    auto pictures = e.control.OVILV_Delegate_GetDragOutCostomData(OVDragTypeVideo, nullptr)
                        ->value<QList<OVDraggedResource>>();
    auto sounds = e.control.OVILV_Delegate_GetDragOutCostomData(OVDragTypeAudio, nullptr)
                      ->value<QList<OVDraggedResource>>();
    ASSERT_EQ(pictures.size(), 2); // the missing file is left out
    EXPECT_EQ(pictures[0].resourceId, QString::fromStdString(id + "-0"));
    EXPECT_EQ(pictures[1].resourceId, QString::fromStdString(id + "-2"));
    ASSERT_EQ(sounds.size(), 1);
    // The drag carries the library's own object, not a copy.
    EXPECT_EQ(sounds[0].object, e.library()->getResourceByID((id + "-1").c_str()));
    EXPECT_FALSE(e.control.OVILV_Delegate_GetDragOutCostomData("text/plain", nullptr).has_value());

    // The list builds the drag from these answers: in-process data only.
    OVImageListView* list = e.control.explorerView();
    auto drag = list->beginDragOut(0);
    ASSERT_TRUE(drag.has_value());
    ASSERT_TRUE(drag->mime);
    EXPECT_NE(OVDragResourceData::fromMimeData(drag->mime.get()), nullptr);
    // Ends the drag at a point far outside the list, so it is not taken as a reordering within it.
    list->draggedImageEndedAt(QPoint(-5000, -5000));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "keep me");

    // "empty effect" alone: the effects type, though it has no media object.
    ASSERT_TRUE(e.control.OVTLC_Delegate_SingSlectItem(2, 0, nullptr));
    e.control.OVILV_Delegate_SingleSelectItem(0, nullptr);
    EXPECT_EQ(e.control.OVILV_Delegate_GetDragOutCostomType(nullptr), QStringList{OVDragTypeEffects});
    // The missing file rule must not apply here: an effect is offered although no media stands
    // behind it.
    auto effects = e.control.OVILV_Delegate_GetDragOutCostomData(OVDragTypeEffects, nullptr)
                       ->value<QList<OVDraggedResource>>();
    ASSERT_EQ(effects.size(), 1);
    EXPECT_EQ(effects[0].resourceId, LV_EMPTY_EFFECT_ID);
}

TEST(LVExplorerControl, ReorderKeepsTheSelectedBlockAndTheFixedHead)
{
    ExplorerWorld world;
    world.writeSampleList({{"1", "s1.mp3"}, {"2", "s2.mp3"}}, {"s1.mp3", "s2.mp3"});
    Explorer e(world);
    const std::string id = newCategoryWith(e, world,
                                           {{"A.png", LV_RESOURCE_PICTURE}, {"B.png", LV_RESOURCE_PICTURE},
                                            {"C.png", LV_RESOURCE_PICTURE}, {"D.png", LV_RESOURCE_PICTURE},
                                            {"E.png", LV_RESOURCE_PICTURE}, {"F.png", LV_RESOURCE_PICTURE}});
    e.control.OVILV_Delegate_SingleSelectItem(1, nullptr);
    e.control.OVILV_Delegate_AddSelectItem(3, nullptr);
    // Position 5 counts in the list before the move, in front of F. Taking out B and D, which
    // stand before it, shifts the target to 3: A, C, E, then B and D as a block, then F.
    EXPECT_TRUE(e.control.OVILV_Delegate_DragOutToChangePosition(5, nullptr).value());
    EXPECT_EQ(e.resourceNames(id.c_str()),
              (std::vector<std::string>{"A.png", "C.png", "E.png", "B.png", "D.png", "F.png"}));
    std::vector<int> sel = e.selection();
    std::sort(sel.begin(), sel.end());
    // The selection follows the moved items from 1 and 3 to their new places.
    EXPECT_EQ(sel, (std::vector<int>{3, 4}));
    e.library()->waitForWrites();
    {
        LVExplorerModel second;
        // A fresh model answers for its own selected category, so it is pointed at the same one
        // before the title is read.
        second.setCategorySelect(e.model.getSelectCategoryParentIndex(), e.model.getSelectCategoryChildIndex());
        EXPECT_EQ(*second.OVILV_DataSource_SourceTitleAtIndex(1, nullptr), "C.png");
    }

    // My Music: a user copy cannot go in front of the samples; a sample never moves.
    e.library()->addResource(userResource(world.resourceDir(), "u", "2", "u.mp3", LV_RESOURCE_MUSIC));
    ASSERT_TRUE(e.control.OVTLC_Delegate_SingSlectItem(3, 1, nullptr));
    e.control.OVILV_Delegate_SingleSelectItem(2, nullptr);
    // The drop is accepted, but the place is moved back behind the two samples. The copy at 2
    // already stands there, so the order stays as it was.
    EXPECT_TRUE(e.control.OVILV_Delegate_DragOutToChangePosition(0, nullptr).value());
    EXPECT_EQ(e.resourceNames("2"), (std::vector<std::string>{"s1.mp3", "s2.mp3", "u.mp3"}));
    e.control.OVILV_Delegate_SingleSelectItem(0, nullptr);
    // A sample answers false, unlike the copy above, whose drop succeeded without changing the
    // order.
    EXPECT_FALSE(e.control.OVILV_Delegate_DragOutToChangePosition(3, nullptr).value());
    EXPECT_EQ(e.resourceNames("2"), (std::vector<std::string>{"s1.mp3", "s2.mp3", "u.mp3"}));

    // My Pictures (no samples): position 0 is allowed.
    e.library()->addResource(userResource(world.resourceDir(), "p1", "1", "p1.png", LV_RESOURCE_PICTURE));
    e.library()->addResource(userResource(world.resourceDir(), "p2", "1", "p2.png", LV_RESOURCE_PICTURE));
    ASSERT_TRUE(e.control.OVTLC_Delegate_SingSlectItem(3, 0, nullptr));
    e.control.OVILV_Delegate_SingleSelectItem(1, nullptr);
    // With no samples in the category the first free place is 0, so p2 really goes in front of p1.
    EXPECT_TRUE(e.control.OVILV_Delegate_DragOutToChangePosition(0, nullptr).value());
    EXPECT_EQ(e.resourceNames("1"), (std::vector<std::string>{"p2.png", "p1.png"}));
}

TEST(LVExplorerControl, TreeDrops)
{
    ExplorerWorld world;
    world.writeSampleList({{"1", "s1.mp3"}}, {"s1.mp3"});
    const std::string photo = explorertest::writePicture(world.scratch(), "album.jpg", 8, 8, 0x123123);
    // One album gives group 0 a row, which is selected at the end to turn every drop down.
    world.writePhotoLibrary({{"A", {photo}}});
    Explorer e(world);
    // The two user categories stand at rows 2 and 3 of group 3. Drags start in the first and aim
    // at the second.
    const std::string first = newCategoryWith(e, world, {{"m.mp3", LV_RESOURCE_MUSIC}, {"x.png", LV_RESOURCE_PICTURE}});
    const std::string second = newCategoryWith(e, world, {{"y.png", LV_RESOURCE_PICTURE}});
    CLVResource* song = e.library()->getResourceByID((first + "-0").c_str());
    CLVResource* sample = e.library()->getResourceByID("5001");
    // Makes in-process drag data for one resource. The type is given by the caller and not taken
    // from the resource.
    auto dragOf = [](CLVResource* r, const char* type) {
        return OVDragResourceData(type, {OVDraggedResource{r, QString::fromUtf8(r->getID())}});
    };
    ASSERT_TRUE(e.control.OVTLC_Delegate_SingSlectItem(3, 2, nullptr)); // the first user category
    e.control.OVILV_Delegate_SingleSelectItem(0, nullptr);
    const OVDragResourceData songDrag = dragOf(song, OVDragTypeAudio);

    // In the table, dragType 1 goes with resources dragged inside the program and 0 with files
    // from outside. p and c are group and row; c is -1 with rowType 0 for a group's own row.
    struct Case {
        const char* what;
        int dragType;
        QStringList files;
        const OVDragResourceData* data;
        QString type;
        int64_t p, c;
        int rowType;
        bool accepted;
    };
    // My Pictures takes files only if each is a picture, so one MP3 spoils the set, while "b.PNG"
    // passes with its capitals. A user category accepts even a text file at this stage. No file is
    // made for the /x paths, so the verdicts come from the names.
    const Case cases[] = {
        {"music copy onto My Pictures", 1, {}, &songDrag, OVDragTypeAudio, 3, 0, 1, false},
        {"music copy onto My Music", 1, {}, &songDrag, OVDragTypeAudio, 3, 1, 1, true},
        {"music copy onto a user category", 1, {}, &songDrag, OVDragTypeAudio, 3, 3, 1, true},
        {"a group row", 1, {}, &songDrag, OVDragTypeAudio, 3, -1, 0, true},
        {"another group", 1, {}, &songDrag, OVDragTypeAudio, 2, 0, 1, false},
        {"foreign drag data", 1, {}, nullptr, OVDragTypeVideo, 3, 3, 1, false},
        {"files onto My Pictures", 0, {"/x/a.jpg", "/x/b.mp3"}, nullptr, {}, 3, 0, 1, false},
        {"pictures onto My Pictures", 0, {"/x/a.jpg", "/x/b.PNG"}, nullptr, {}, 3, 0, 1, true},
        {"files onto a user category", 0, {"/x/a.txt"}, nullptr, {}, 3, 3, 1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(e.control.OVTLC_Delegate_willDragIn(c.dragType, c.files, c.data, c.type, c.p, c.c, c.rowType,
                                                      nullptr),
                  c.accepted)
            << c.what;

    // A foreign drop through the tree's own view: plain bytes never become data.
    QMimeData foreign;
    // Eight bytes is what a pointer takes on a 64-bit system; they carry the right type name and
    // still must not be read as drag data.
    foreign.setData(OVDragTypeVideo, QByteArray(8, '\x41'));
    EXPECT_EQ(OVDragResourceData::fromMimeData(&foreign), nullptr);

    // A sample onto a user category is refused.
    ASSERT_TRUE(e.control.OVTLC_Delegate_SingSlectItem(3, 1, nullptr));
    e.control.OVILV_Delegate_SingleSelectItem(0, nullptr);
    const OVDragResourceData sampleDrag = dragOf(sample, OVDragTypeAudio);
    // The hover verdict and the drop itself are both asked, since a drop must be refused even if
    // it comes without a refused hover.
    EXPECT_FALSE(*e.control.OVTLC_Delegate_willDragIn(1, {}, &sampleDrag, OVDragTypeAudio, 3, 3, 1, nullptr));
    EXPECT_FALSE(e.control.OVTLC_Delegate_dragInEnd(1, {}, &sampleDrag, OVDragTypeAudio, 3, 3, 1, nullptr));
    EXPECT_STREQ(sample->getCategoryID(), "2");

    // The song moves to the end of the second user category, in the file too.
    ASSERT_TRUE(e.control.OVTLC_Delegate_SingSlectItem(3, 2, nullptr));
    EXPECT_TRUE(e.control.OVTLC_Delegate_dragInEnd(1, {}, &songDrag, OVDragTypeAudio, 3, 3, 1, nullptr));
    // The song is put after what the target already had.
    EXPECT_EQ(e.resourceNames(second.c_str()), (std::vector<std::string>{"y.png", "m.mp3"}));
    // The picture already stands after every resource of the target: moved all the same.
    CLVResource* picture = e.library()->getResourceByID((first + "-1").c_str());
    const OVDragResourceData pictureDrag = dragOf(picture, OVDragTypeVideo);
    EXPECT_TRUE(e.control.OVTLC_Delegate_dragInEnd(1, {}, &pictureDrag, OVDragTypeVideo, 3, 3, 1, nullptr));
    EXPECT_STREQ(picture->getCategoryID(), second.c_str());
    e.library()->waitForWrites();
    {
        LVExplorerModel other;
        // y.png, the song and the picture: both moves have reached the file.
        EXPECT_EQ(other.getRcLibrary()->getResourceCountByCategoryID(second.c_str()), 3);
        EXPECT_STREQ(other.getRcLibrary()->getResourceByID((first + "-1").c_str())->getCategoryID(), second.c_str());
    }
    // A group row accepts and nothing happens.
    EXPECT_FALSE(e.control.OVTLC_Delegate_dragInEnd(1, {}, &songDrag, OVDragTypeAudio, 3, -1, 0, nullptr));

    // While an album is selected every drop is refused, files too.
    ASSERT_TRUE(e.control.OVTLC_Delegate_SingSlectItem(0, 0, nullptr));
    // The same two drops onto this row were accepted in the table above; only the selected album
    // makes the difference.
    EXPECT_FALSE(*e.control.OVTLC_Delegate_willDragIn(0, {"/x/a.jpg"}, nullptr, {}, 3, 3, 1, nullptr));
    EXPECT_FALSE(*e.control.OVTLC_Delegate_willDragIn(1, {}, &songDrag, OVDragTypeAudio, 3, 3, 1, nullptr));
}

TEST(LVExplorerControl, ListDropVerdictsKeysAndSelectionRules)
{
    ExplorerWorld world;
    world.writeSampleList({}, {});
    Explorer e(world);
    ASSERT_TRUE(e.control.OVTLC_Delegate_SingSlectItem(3, 1, nullptr));
    ASSERT_TRUE(e.control.OVTLC_Delegate_SingSlectItem(3, 0, nullptr)); // My Pictures
    EXPECT_EQ(*e.control.OVILV_Delegate_WillDragInDragType(0, 0, {"/x/a.mp3"}, nullptr, {}, nullptr), -1);
    // -1 is the refusal. In the list, one picture among the files is enough for My Pictures,
    // whereas the tree refuses such a mixed set on the same category.
    EXPECT_EQ(*e.control.OVILV_Delegate_WillDragInDragType(0, 0, {"/x/a.mp3", "/x/b.jpg"}, nullptr, {}, nullptr), 1);
    ASSERT_TRUE(e.control.OVTLC_Delegate_SingSlectItem(3, 1, nullptr)); // My Music
    EXPECT_EQ(*e.control.OVILV_Delegate_WillDragInDragType(0, 0, {"/x/b.jpg"}, nullptr, {}, nullptr), -1);
    const std::string id = newCategoryWith(e, world, {{"a.png", LV_RESOURCE_PICTURE}, {"b.png", LV_RESOURCE_PICTURE},
                                                      {"c.png", LV_RESOURCE_PICTURE}});
    // newCategoryWith left the new category selected, and a user category takes music although it
    // holds only pictures.
    EXPECT_EQ(*e.control.OVILV_Delegate_WillDragInDragType(0, 0, {"/x/a.mp3"}, nullptr, {}, nullptr), 0);

    // Arrow keys.
    e.control.OVILV_Delegate_SelectRangeItem(0, 1, nullptr);
    // With two items selected there is no single place to move from: the key is taken and the
    // selection cleared.
    EXPECT_TRUE(*e.control.OVILV_Delegate_DirectionKeyDownToMoveSelect(1, nullptr));
    EXPECT_EQ(e.selection(), std::vector<int>{});
    e.control.OVILV_Delegate_SingleSelectItem(0, nullptr);
    // A step from 0 to -1 leaves the list, so it is refused and item 0 stays selected. The next
    // step of 2 therefore ends at 2.
    EXPECT_FALSE(*e.control.OVILV_Delegate_DirectionKeyDownToMoveSelect(-1, nullptr));
    EXPECT_TRUE(*e.control.OVILV_Delegate_DirectionKeyDownToMoveSelect(2, nullptr));
    EXPECT_EQ(e.selection(), std::vector<int>{2});
    // Item 2 is the last of three, so a step to 3 is refused.
    EXPECT_FALSE(*e.control.OVILV_Delegate_DirectionKeyDownToMoveSelect(1, nullptr));
    EXPECT_TRUE(*e.control.OVILV_Delegate_ClickBlank(nullptr));
    EXPECT_EQ(e.selection(), std::vector<int>{});

    // Titles of user copies are editable, and the file follows.
    EXPECT_TRUE(*e.control.OVILV_Delegate_WillEditItemTitle(1, nullptr));
    e.control.OVILV_Delegate_EditedItemTitle(1, "Beach", nullptr);
    EXPECT_EQ(e.resourceNames(id.c_str())[1], "Beach");
    e.library()->waitForWrites();
    {
        LVExplorerModel other;
        EXPECT_STREQ(other.getRcLibrary()->getResourceByID((id + "-1").c_str())->getContext()->getName(), "Beach");
    }

    // Transitions: no add, range, all or region selection; a click previews.
    ASSERT_TRUE(e.control.OVTLC_Delegate_SingSlectItem(2, 0, nullptr));
    // A group 2 category allows one selected item at a time, and its titles are fixed. A single
    // click still works and loads the preview.
    EXPECT_FALSE(*e.control.OVILV_Delegate_AddSelectItem(1, nullptr));
    EXPECT_FALSE(*e.control.OVILV_Delegate_SelectRangeItem(0, 2, nullptr));
    EXPECT_FALSE(*e.control.OVILV_Delegate_SelectAllItem(nullptr));
    EXPECT_FALSE(*e.control.OVILV_Delegate_SelectRegion({0, 1}, nullptr));
    EXPECT_FALSE(*e.control.OVILV_Delegate_WillEditItemTitle(1, nullptr));
    EXPECT_TRUE(*e.control.OVILV_Delegate_SingleSelectItem(3, nullptr));
    EXPECT_EQ(e.main.preview.loaded, e.library()->getResourceByID("1003")->getResourceObject());
    // Without this the comparison above would also hold if both sides were null.
    EXPECT_NE(e.main.preview.loaded, nullptr);
}

TEST(LVExplorerControl, ZoomStopsAtBothEnds)
{
    ExplorerWorld world;
    world.writeSampleList({}, {});
    Explorer e(world);
    // Matches slider position 9: the sizes checked in this test all fit 15 x 12 pixels a step, so
    // 9 gives 135 x 108 and 100 gives 1500 x 1200.
    EXPECT_EQ(e.control.explorerView()->getShowImageSize(), COVSizeEx(135, 108));
    e.control.setSliderValue(100);
    e.control.clickZoomIn();
    // The button stops at the slider's end instead of running past it; the same is checked at 0
    // below.
    EXPECT_EQ(e.control.sliderValue(), 100);
    EXPECT_EQ(e.control.explorerView()->getShowImageSize(), COVSizeEx(1500, 1200));
    e.control.setSliderValue(0);
    e.control.clickZoomOut();
    EXPECT_EQ(e.control.sliderValue(), 0);
    EXPECT_EQ(e.control.explorerView()->getShowImageSize(), COVSizeEx(0, 0));
    e.control.clickZoomIn();
    // One click is one slider step, and the stop at 0 has not left the button stuck.
    EXPECT_EQ(e.control.sliderValue(), 1);

    // Fold and show.
    e.control.clickHideView();
    EXPECT_EQ(e.main.shown, std::vector<bool>{false});
    // The first click asked for hiding. The test moves the panel off to the left itself, and from
    // there the same button asks for showing.
    e.control.m_viewExplorer()->move(-600, 0);
    e.control.clickHideView();
    EXPECT_EQ(e.main.shown, (std::vector<bool>{false, true}));
}

TEST(LVExplorerControl, RecordingsLandInMyMusic)
{
    ExplorerWorld world;
    world.writeSampleList({{"1", "s1.mp3"}}, {"s1.mp3"});
    const std::string photo = explorertest::writePicture(world.scratch(), "album.jpg", 8, 8, 0x123123);
    world.writePhotoLibrary({{"A", {photo}}});
    Explorer e(world);
    auto sheet = std::make_unique<FakeRecordingSheet>();
    // Kept because the control takes over the sheet on the next line, while the test still has to
    // drive it.
    FakeRecordingSheet* fake = sheet.get();
    e.control.setRecordingSheet(std::move(sheet));
    // Plays the part of the recorder: puts half a second of real MP3 at the path the control asked
    // for, split at the last slash into folder and name.
    fake->record = [](const std::string& path) {
        const size_t slash = path.rfind('/');
        explorertest::writeMp3(path.substr(0, slash), path.substr(slash + 1), 0.5);
    };
    ASSERT_TRUE(e.control.OVTLC_Delegate_SingSlectItem(0, 0, nullptr)); // an album
    // An album is selected at this point, so filing the recording has to switch the selection to
    // My Music. The menus go off while the sheet is up.
    e.control.Recoding();
    EXPECT_EQ(fake->opened, e.control.recordPath());
    EXPECT_TRUE(e.control.recordPath().endsWith("/record.mp3"));
    EXPECT_EQ(e.main.menuStates, std::vector<bool>{false});
    fake->finish();
    EXPECT_EQ(e.model.getSelectCategoryParentIndex(), 3);
    EXPECT_EQ(e.model.getSelectCategoryChildIndex(), 1);
    // The sample plus the recording, which lands at index 1 and is both selected and loaded into
    // the preview.
    ASSERT_EQ(e.library()->getResourceCountByCategoryID("2"), 2);
    EXPECT_EQ(e.selection(), std::vector<int>{1});
    EXPECT_EQ(e.main.preview.loaded, e.library()->getResourceByIndexForCategory(1, "2")->getResourceObject());
    // The file at the recording path is only a stopover and is removed once the sheet has ended.
    EXPECT_FALSE(fs::exists(e.control.recordPath().toStdString()));
    EXPECT_EQ(e.main.menuStates, (std::vector<bool>{false, true}));

    // Not sound: nothing changes, the file goes all the same.
    fake->record = [](const std::string& path) { zido::test::writeFile(path, "no sound here"); };
    e.control.Recoding();
    fake->finish();
    // The file could not be read as sound, so the count, and the selection from the first
    // recording, must stand.
    EXPECT_EQ(e.library()->getResourceCountByCategoryID("2"), 2);
    EXPECT_EQ(e.selection(), std::vector<int>{1});
    EXPECT_FALSE(fs::exists(e.control.recordPath().toStdString()));
    EXPECT_EQ(e.main.menuStates.back(), true);
}

// The record button opens the real sheet on the main window; a recording
// made there is complete when the sheet's action files it.
TEST(LVExplorerControl, TheRecordButtonRecordsThroughTheRealSheet)
{
    ExplorerWorld world;
    world.writeSampleList({{"1", "s1.mp3"}}, {"s1.mp3"});
    const std::string photo = explorertest::writePicture(world.scratch(), "album.jpg", 8, 8, 0x123123);
    world.writePhotoLibrary({{"A", {photo}}});
    Explorer e(world);
    e.main.window.show();
    // The control knows its sheet through an interface; the buttons and the input factory exist
    // only on the concrete class.
    auto* sheet = dynamic_cast<OVSoundCaptureControl*>(e.control.recordingSheet());
    ASSERT_NE(sheet, nullptr);
    // A generated tone takes the place of the default input, so the test needs no sound device. It
    // has to be set before Record is pressed, as the input is made at the start.
    sheet->setSoundInputFactory([] { return OVMakeToneInput(); });
    ASSERT_TRUE(e.control.OVTLC_Delegate_SingSlectItem(0, 0, nullptr)); // an album

    e.control.recordButton()->click();
    ASSERT_TRUE(sheet->window()->isVisible());
    // The first window() is the sheet's getter, the second QWidget's, which gives the top-level
    // widget; that one's parent must be the main window.
    EXPECT_EQ(sheet->window()->window()->parentWidget(), &e.main.window);
    EXPECT_EQ(sheet->getCapturePath(), e.control.recordPath());
    EXPECT_EQ(e.main.menuStates, std::vector<bool>{false});
    sheet->startButton()->click();
    QElapsedTimer recording;
    recording.start();
    // The tone comes at real-time pace; a loaded machine gets a wide margin over the 0.3 s checked below.
    waitUntil([&] { return recording.elapsed() > 1000; }, 5000);
    // OK is pressed without Stop. closeWnd ends the capture and completes the file before the
    // sheet closes, so the checks right below can follow without waiting.
    sheet->okButton()->click();

    EXPECT_FALSE(sheet->window()->isVisible());
    EXPECT_EQ(e.model.getSelectCategoryParentIndex(), 3);
    EXPECT_EQ(e.model.getSelectCategoryChildIndex(), 1);
    ASSERT_EQ(e.library()->getResourceCountByCategoryID("2"), 2);
    EXPECT_EQ(e.selection(), std::vector<int>{1});
    // 3000000 is the 0.3 s named above, which makes the unit 100 ns. A full second of tone would
    // give about 10000000.
    EXPECT_GT(e.library()->getResourceByIndexForCategory(1, "2")->getResourceObject()->GetAudioLength(), 3000000);
    EXPECT_FALSE(fs::exists(e.control.recordPath().toStdString()));
    EXPECT_EQ(e.main.menuStates, (std::vector<bool>{false, true}));
}

TEST(LVExplorerControl, PanelRendersGroupsAndAUserCategoryAtTwoSizes)
{
    ExplorerWorld world;
    world.writeSampleList({}, {});
    Explorer e(world);
    ovtest::processEvents();
    ovtest::saveRendering(ovtest::renderWidget(e.control.m_viewExplorer()), "explorer-panel-start");
    EXPECT_FALSE(e.control.addView()->isHidden()); // My Pictures is empty

    e.control.addCategory();
    QStringList files;
    // Each picture gets its own colour, red and green rising by 10 a step: the first is 0x204060
    // and the last 0x8eae60, so no channel overflows into the next.
    for (int i = 0; i < 12; ++i)
        files << QString::fromStdString(explorertest::writePicture(world.scratch(), "photo" + std::to_string(i) + ".jpg",
                                                                   640, 480, 0x204060 + i * 0x0a0a00));
    e.control.AddResourceSupportForFinder(files);
    // The import runs in the background; it is over when the add window has gone and no import is
    // running.
    ASSERT_TRUE(waitUntil([&] { return !e.model.isShowAddResourceWindow() && !e.control.importRunning(); }, 20000));
    EXPECT_EQ(e.library()->getResourceCountByCategoryID(e.selected()->getID()), 12);
    // All that was imported is selected, and the hint for an empty category is hidden.
    EXPECT_EQ(e.selection().size(), 12u);
    EXPECT_TRUE(e.control.addView()->isHidden());
    // 9 is the position the panel starts at, with 135 x 108 thumbnails; 30 gives 450 x 360, so
    // fewer fit.
    for (int zoom : {9, 30}) {
        e.control.setSliderValue(zoom);
        // Wait for the thumbnails to arrive.
        // Wait for the visible thumbnails to arrive.
        waitUntil([&] {
            // Painting on every pass keeps the list asking for the pictures it shows while their
            // thumbnails are being made.
            ovtest::renderWidget(e.control.m_viewExplorer());
            // An itemIsShow of 0 is taken as visible here. Items out of view are skipped, because
            // their thumbnails need not arrive. If the wait runs out, the rendering is saved as it
            // stands.
            for (int64_t i = 0; i < 12; ++i)
                if (e.control.explorerView()->itemIsShow(i) == 0 &&
                    LVThumbnailService::shared().isPlaceholder(
                        e.model.OVILV_DataSource_SourceImageAtIndex(i, e.control.explorerView())))
                    return false;
            return true;
        }, 10000);
        ovtest::saveRendering(ovtest::renderWidget(e.control.m_viewExplorer()),
                              QStringLiteral("explorer-panel-zoom-%1").arg(zoom));
    }
}
