// Damaged project documents: a load that needed recovery is reported, and
// the damaged original is kept beside it before the first save over it.
#include "LVDamagedCopy.h"
#include "LVHideBotton.h"
#include "ShellFakes.h"
#include "ShellProjectFixture.h"
#include "TestSupport.h"

#include <OVCoreLib/COVLocalizedStrings.h>
#include <OVUI/OVFilePanel.h>
#include <OVUI/OVRecentDocuments.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

using namespace shelltest;

namespace {

// Opens project files that break off inside their third slideshow, and a library file with the
// wrong root element, and checks the reports and what is left on disk. The message boxes are the
// main evidence: a helper reads the visible ones and closes them, so a second call returns only
// newer ones. Tests call it first to drop earlier reports, then act, then compare.
const QString kDamaged = QString::fromUtf8(OVLocalizedString("LV_M_TP_PROJECT_DAMAGED"));

// Texts of the message boxes up now; all of them are closed.
QStringList takeSheets()
{
    QStringList texts;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
            texts << box->text();
            box->close();
        }
    ovtest::processEvents();
    return texts;
}

// A project of three slideshows cut inside the third one.
std::string writeTruncatedProject(const std::string& path)
{
    // An empty result means the project could not be written; callers check for it before going
    // on.
    if (!writeColourProject(path, 3))
        return {};
    const std::string xml = zido::test::readFile(path);
    // The four extra characters keep the word name and drop the equals sign after it, so the file
    // ends inside the third slideshow's start tag, with two whole slideshows before it.
    const std::string cut = xml.substr(0, xml.find("name=\"Show 3\"") + 4);
    zido::test::writeFile(path, cut);
    return cut;
}

} // namespace

TEST(ShellDamaged, EveryWayOfOpeningReportsItOnce)
{
    const std::string folder = zido::test::makeTempFolder("damaged");
    const std::string path = folder + "/cut.lvk";
    ASSERT_FALSE(writeTruncatedProject(path).empty());
    const QString expected = kDamaged + ": " + QString::fromStdString(path);
    takeSheets();
    {
        Started launch({QString::fromStdString(path)});
        ovtest::processEvents();
        // The two slideshows before the cut must survive; whether the damaged third is kept is
        // left open.
        EXPECT_GE(launch.control->getSlideshowManager()->getCount(), 2);
        // Comparing the whole list also catches a second report of the same damage.
        EXPECT_EQ(takeSheets(), QStringList{expected}) << "launch";
    }
    {
        ASSERT_TRUE(writeColourProject(folder + "/whole.lvk", 1));
        // Starting with a whole project means the report can only come from the Open command that
        // follows.
        Started s({QString::fromStdString(folder + "/whole.lvk")});
        // Stands in for the file dialog and answers at once with the damaged path. It refers to
        // locals, so it is reset after use.
        OVSetFilePanelRunner([&](QWidget*, const OVFilePanelOptions&, OVFilePanelDone done) {
            done(QString::fromStdString(path));
        });
        s.control->OpenProject(nullptr);
        ovtest::processEvents();
        OVSetFilePanelRunner({});
        EXPECT_EQ(std::string(s.control->getSlideshowManager()->getPath()), path);
        EXPECT_EQ(takeSheets(), QStringList{expected}) << "Open";
    }
    {
        // The start-up window's recent row.
        OVRecentDocuments::clear();
        // The list was just cleared, so this path is its only row, the one the click near the top
        // hits.
        OVRecentDocuments::note(QString::fromStdString(path));
        FakeFactory* factory = nullptr;
        QTimer poll;
        // The start-up window runs while Started is still being constructed, so the click has to
        // come from a timer started beforehand. Until the setup callback has set the factory
        // pointer and the window is visible, a tick does nothing.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!factory || !factory->projectManager || !factory->projectManager->window()->isVisible())
                return;
            // Stopped before the click, so that events handled during the click cannot bring
            // another tick and a second click.
            poll.stop();
            LVInforListView* list = factory->projectManager->recentList();
            ovtest::click(list, QPointF(100, 20));
        });
        poll.start(10);
        auto s = std::make_unique<Started>(QStringList{}, false, [&](FakeFactory& f) {
            f.realStartWindow = true;
            factory = &f;
        });
        ovtest::processEvents();
        EXPECT_EQ(std::string(s->control->getSlideshowManager()->getPath()), path);
        EXPECT_EQ(takeSheets(), QStringList{expected}) << "start-up window";
    }
}

TEST(ShellDamaged, TheFirstSaveKeepsTheOriginal)
{
    const std::string folder = zido::test::makeTempFolder("keep");
    const std::string path = folder + "/cut.lvk";
    const std::string original = writeTruncatedProject(path);
    ASSERT_FALSE(original.empty());
    const std::string copy = folder + "/cut (damaged).lvk";
    {
        Started s({QString::fromStdString(path)});
        takeSheets();
        s.control->getSlideshowManager()->setNeedSave(true);
        s.control->clickSave(nullptr);
        EXPECT_EQ(zido::test::readFile(copy), original);
        // Shows that the save really rewrote the project, so the copy is now the only place with
        // the original bytes.
        EXPECT_NE(zido::test::readFile(path), original);
        EXPECT_FALSE(s.control->getSlideshowManager()->getNeedSave());
        // A second save leaves the copy alone.
        s.control->getSlideshowManager()->getSlideshowByIndex(0)->setName("Renamed");
        // By now the project file holds saved text; copying it again over the first copy would
        // lose the original.
        s.control->clickSave(nullptr);
        EXPECT_EQ(zido::test::readFile(copy), original);
        EXPECT_NE(zido::test::readFile(path).find("Renamed"), std::string::npos);
        EXPECT_TRUE(takeSheets().isEmpty());
    }
    // The name is taken: that file keeps its bytes, the copy takes a free name.
    ASSERT_TRUE(zido::test::writeFile(path, original));
    // The damaged text is back in place and the copy's usual name is occupied by other bytes.
    ASSERT_TRUE(zido::test::writeFile(copy, "older"));
    {
        Started s({QString::fromStdString(path)});
        takeSheets();
        s.control->clickSave(nullptr);
        EXPECT_EQ(zido::test::readFile(copy), "older");
        // The next free name carries the number 2 inside the brackets; there is no copy numbered
        // 1.
        EXPECT_EQ(zido::test::readFile(folder + "/cut (damaged 2).lvk"), original);
    }
    // A whole project makes no copy.
    const std::string whole = folder + "/whole.lvk";
    ASSERT_TRUE(writeColourProject(whole, 2));
    {
        Started s({QString::fromStdString(whole)});
        s.control->clickSave(nullptr);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(folder + "/whole (damaged).lvk")));
        EXPECT_TRUE(takeSheets().isEmpty());
    }
}

TEST(ShellDamaged, NoCopyNoWrite)
{
    // The copy cannot be made (the original is gone from under the
    // project): nothing is written and the save reports the failure.
    const std::string folder = zido::test::makeTempFolder("nocopy");
    const std::string path = folder + "/cut.lvk";
    ASSERT_FALSE(writeTruncatedProject(path).empty());
    Started s({QString::fromStdString(path)});
    takeSheets();
    // Removed only after loading, so the project is complete in memory but has no file left to
    // copy.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(path)));
    s.control->getSlideshowManager()->setNeedSave(true);
    s.control->clickSave(nullptr);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
    // The flag stays on, so the failed save does not make the project count as saved.
    EXPECT_TRUE(s.control->getSlideshowManager()->getNeedSave());
    const QStringList sheets = takeSheets();
    ASSERT_EQ(sheets.size(), 1);
    // The message names the project first, then has a blank line, and ends with the reason; the
    // text in between is not checked.
    EXPECT_TRUE(sheets[0].contains(": " + QString::fromStdString(path) + "\n\n")) << sheets[0].toStdString();
    EXPECT_TRUE(sheets[0].endsWith("could not be kept beside it first.")) << sheets[0].toStdString();
    // Called directly, the copy step reports failure as a null string when its source does not
    // exist.
    EXPECT_TRUE(LVKeepDamagedCopy(QString::fromStdString(path)).isNull());
}

// A library file the reader refuses is reported once over the main window;
// the file itself stays as it was.
TEST(ShellDamaged, ADamagedLibraryIsReportedAtStart)
{
    const std::string folder = qEnvironmentVariable("XDG_DATA_HOME").toStdString() + "/Vozuvad Zidorazi/Resource";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::string file = folder + "/lvResourceConfig.xml";
    // Well-formed XML with a foreign root element, so it is refused for what it holds and not for
    // broken syntax.
    const std::string damaged = "<Other version=\"2.0\"/>";
    zido::test::writeFile(file, damaged);
    takeSheets();
    {
        // The project lies one level above the library folder, and is whole, so the one expected
        // report can only be about the library.
        ASSERT_TRUE(writeColourProject(folder + "/../whole.lvk", 1));
        Started launch({QString::fromStdString(folder + "/../whole.lvk")});
        ovtest::processEvents();
        const QStringList sheets = takeSheets();
        ASSERT_EQ(sheets.size(), 1);
        EXPECT_TRUE(sheets[0].startsWith(QString::fromUtf8(OVLocalizedString("LV_E_TP_LIBRARY_DAMAGED"))))
            << sheets[0].toStdString();
        EXPECT_EQ(zido::test::readFile(file), damaged);
    }
    // The data folder is shared by the tests of this run, and a damaged library left there would
    // be reported at later starts too.
    std::remove(file.c_str());
}
