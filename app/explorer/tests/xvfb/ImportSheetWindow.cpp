// The import sheet over a real host window, during a slowed run of 30 files
// with one refused, and at its end with the failure line and the close
// button. Screenshots go to the test output folder.
#include "ExplorerTestSupport.h"
#include "ExplorerWindowShots.h"
#include "LVExplorerModel.h"
#include "LVImportRun.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Lets one held copy finish every 60 ms, so the run can be seen half done.
class SlowCopy : public OVFileCopy {
public:
    SlowCopy()
    {
        m_timer.setInterval(60);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_held.empty())
                return;
            const Held h = m_held.front();
            m_held.erase(m_held.begin());
            std::filesystem::copy_file(h.source, h.destination);
            report(kEnded, 1.0f, h.param);
        });
        m_timer.start();
    }
    bool copyFile(const std::string& source, const std::string& destination, intptr_t param) override
    {
        m_held.push_back({source, destination, param});
        report(kStarted, 0.0f, param);
        report(kRunning, 0.4f, param);
        return true;
    }

private:
    struct Held {
        std::string source, destination;
        intptr_t param;
    };
    std::vector<Held> m_held;
    QTimer m_timer;
};

} // namespace

using explorershots::outputFolder;
using explorershots::settle;

TEST(ImportSheetWindow, ShowsProgressThenTheFailureLineAndCloseButton)
{
    explorertest::ExplorerWorld world;
    LVExplorerModel model;
    CLVResourceCategory category(LV_STATE_USER);
    category.setID("9");
    category.setName("Trip");
    category.setGroupIndex(LV_GROUP_MYPRIVATE);
    model.getRcLibrary()->addCategory(&category);
    model.setCategorySelect(LV_GROUP_MYPRIVATE, 2);
    model.addResourceControl()->setFileCopy(std::make_unique<SlowCopy>());

    QWidget host;
    host.setWindowTitle("Zidorazi");
    host.resize(900, 600);
    host.move(100, 60);
    host.show();
    settle(300);

    QStringList files;
    for (int i = 0; i < 30; ++i) {
        const std::string name = "holiday " + std::to_string(i + 1) + (i == 11 ? ".txt.jpg" : ".jpg");
        if (i == 11)
            zido::test::writeFile(world.scratch() + "/" + name, "this is text");
        else
            explorertest::writePicture(world.scratch(), name, 64, 48, 0x336699);
        files << QString::fromStdString(world.scratch() + "/" + name);
    }
    QObject context;
    model.showAddResourceWindow(&host);
    LVImportRun run(&model, &context, files, 0, {}, {});
    run.start();
    ASSERT_TRUE(explorertest::waitUntil([&] { return model.addResourceControl()->rowCount() >= 18; }, 20000));
    settle(200);
    QScreen* screen = QGuiApplication::primaryScreen();
    EXPECT_TRUE(screen->grabWindow(0).save(outputFolder() + "/import-sheet-mid-run.png"));

    ASSERT_TRUE(explorertest::waitUntil(
        [&] { return run.isDone() && model.addResourceControl()->getIsComplete(); }, 30000));
    settle(300);
    EXPECT_TRUE(screen->grabWindow(0).save(outputFolder() + "/import-sheet-end.png"));
    LVAddResourceControl* sheet = model.addResourceControl();
    EXPECT_TRUE(sheet->isShow());
    EXPECT_TRUE(sheet->closeButton()->isVisible());
    sheet->closeButton()->click();
    EXPECT_EQ(model.getRcLibrary()->getResourceCountByCategoryID("9"), 29);
}
