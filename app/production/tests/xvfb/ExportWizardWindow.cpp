// The export wizard as a sheet on a real main window under a private X
// server: a three-slideshow project through pages 1, 2 and 3 with a real
// 2-second export of two of them. Grabs of every page go to the test output.
#include "CLVSlideshow.h"
#include "CLVSlideshowManager.h"
#include "LVExportVideoCtrl.h"
#include "LVTableView.h"
#include "OVFormatContext.h"
#include "SlideshowFixture.h"
#include "OVUITestSupport.h"
#include "TestSupport.h"

#include <OVUI/OVOpener.h>

#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTableView>

#include <gtest/gtest.h>


namespace {

// The sheet's area of the screen, saved; true when it holds more than a few colours.
bool grabPage(QWidget* sheet, const QString& name)
{
    // Grabs the whole screen rather than the widget, so the sheet is judged as it is really shown.
    // Every third pixel in both directions is sampled, and points of the sheet outside the screen
    // are skipped. A page painted in one flat colour gives a set of size 1 and so false; it takes
    // at least 9 colours to pass.
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    EXPECT_TRUE(shot.save(ovtest::testOutputFolder() + "/" + name + ".png"));
    const QRect area(sheet->mapToGlobal(QPoint(0, 0)), sheet->size());
    QSet<QRgb> colours;
    for (int y = area.top(); y < area.bottom(); y += 3)
        for (int x = area.left(); x < area.right(); x += 3)
            if (shot.rect().contains(x, y))
                colours.insert(shot.pixel(x, y));
    return colours.size() > 8;
}

} // namespace

// Walks the wizard from choosing slideshows to the closing alert, with a real export in between.
// Each wait turns the event loop until a condition holds, and a failed wait ends the test there
// because the later steps depend on it.
TEST(ExportWizardWindow, ThreePagesAndARealExport)
{
    OVInitFormatContext();
    std::vector<QUrl> opened;
    // Records the address instead of opening it and reports success, so the test can check what
    // would have been shown to the user.
    OVSetURLOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    // Declared before the project, which keeps a pointer to its library, so the fixture is
    // destroyed after it.
    modeltest::SlideshowFixture fx;
    fx.addPicture("red", Qt::red, 320, 240);
    fx.addPicture("blue", Qt::blue, 320, 240);
    fx.addMusic("tone", 2.0, 4000);
    fx.addBlack();
    CLVSlideshowManager project;
    project.setResourceLibrary(&fx.library);
    const char* names[] = {"Morning", "Noon", "Evening"};
    for (int i = 0; i < 3; ++i) {
        auto* show = new CLVSlideshow;
        // Morning and Evening get the red picture, Noon the blue one; each show has one picture
        // and one tone of 2000 ms, so picture and sound end together.
        show->setName(names[i]);
        project.addSlideshow(show);
        show->addSlide(fx.pictureSlide(i % 2 ? "blue" : "red", 2000), LV_TRACK_VIDEO);
        show->addSlide(fx.musicSlide("tone", 0, 2000), LV_TRACK_AUDIO);
    }

    QMainWindow main;
    main.setWindowTitle("Zidorazi");
    main.resize(1000, 700);
    main.move(60, 40);
    main.show();
    ASSERT_TRUE(ovtest::waitUntil([&] { return main.isVisible(); }, 5000));
    ovtest::settle(300);

    int told = 0;
    LVExportVideoCtrl wizard(&project);
    wizard.setTarget(&main);
    wizard.setAction([&](QObject*) { ++told; });
    wizard.showWindow(&main);
    ASSERT_TRUE(ovtest::waitUntil([&] { return wizard.sheet()->isVisible(); }, 5000));
    ovtest::settle(400);
    EXPECT_TRUE(wizard.firstPage()->isVisible());
    EXPECT_TRUE(grabPage(wizard.sheet(), "export-wizard-page1")) << "page 1 is not blank";

    // Noon stays at home.
    QAbstractItemModel* model = wizard.slideshowTable()->model();
    // Row 1 is Noon, the second show added. Unchecking it leaves two shows to export, which is why
    // two progress values and two files are expected further down.
    model->setData(model->index(1, 1), Qt::Unchecked, Qt::CheckStateRole);
    wizard.nextButton()->click();
    ovtest::settle(300);
    EXPECT_TRUE(wizard.configPage()->isVisible());
    EXPECT_TRUE(grabPage(wizard.sheet(), "export-wizard-page2")) << "page 2 is not blank";

    const QString folder = QString::fromStdString(zido::test::makeTempFolder("wizard-out"));
    wizard.setOutputFolder(folder);
    wizard.startButton()->click();
    // Looked at the moment the first progress shows: a short export can end
    // (and close the sheet) within a few event rounds after it.
    bool sawProgress = false, convertShown = false, pageDrawn = false;
    // Reached from both the signal and the polling below, so the flag lets just the first call
    // look at the page. It is set before the grab, so a later call cannot overwrite what was seen.
    auto onFirstProgress = [&] {
        if (sawProgress)
            return;
        sawProgress = true;
        convertShown = wizard.convertPage()->isVisible();
        pageDrawn = grabPage(wizard.sheet(), "export-wizard-page3");
    };
    // The bars are connected after the start click, once they can be listed. The signal catches
    // progress inside an event round, before a short export can close the sheet; the poll below
    // covers a first bar that had already moved.
    for (QProgressBar* bar : wizard.progressBars())
        QObject::connect(bar, &QProgressBar::valueChanged, &main, [&](int value) {
            if (value > 0)
                onFirstProgress();
        });
    ASSERT_TRUE(ovtest::waitUntil([&] {
        if (!wizard.progressBars().empty() && wizard.progressBars()[0]->value() > 0)
            onFirstProgress();
        return sawProgress;
    }, 60000));
    EXPECT_TRUE(convertShown);
    EXPECT_TRUE(pageDrawn) << "page 3 is not blank";

    // Refilled in each round before the alert is looked for, so at the end it holds the bars'
    // values from the very round in which the alert was found. Both chosen shows must stand at 100
    // by then.
    std::vector<int> last;
    ASSERT_TRUE(ovtest::waitUntil([&] {
        last.clear();
        for (QProgressBar* bar : wizard.progressBars())
            last.push_back(bar->value());
        return !main.findChildren<QMessageBox*>().isEmpty();
    }, 120000));
    EXPECT_EQ(last, (std::vector<int> {100, 100}));
    ovtest::settle(400);
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(ovtest::testOutputFolder() + "/export-wizard-success.png"));
    EXPECT_FALSE(wizard.sheet()->isVisible());
    EXPECT_EQ(told, 1);
    // The alert has to name the output folder. Closing it with done(0) needs no button click, and
    // after that the recorded list must hold exactly one address, the same folder.
    QMessageBox* alert = main.findChildren<QMessageBox*>().constFirst();
    EXPECT_NE(alert->text().indexOf(folder), -1);
    alert->done(0);
    ovtest::settle(200);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toLocalFile(), folder);
    // Each file is named after its slideshow; the missing Noon.mp4 proves that the unchecked row
    // was left out of the export.
    EXPECT_TRUE(QFileInfo::exists(folder + "/Morning.mp4"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/Evening.mp4"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/Noon.mp4"));
    // The opener holds a reference to the local list, so it is replaced before that list goes out
    // of scope.
    OVSetURLOpener({});
}
