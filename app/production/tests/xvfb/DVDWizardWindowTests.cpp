// The DVD wizard on a real window under a real X server, with a project of
// three slideshows: page 0 with the designer, page 1 for each output kind,
// then a real DVD-folder run (page 2 while it runs) ending with the
// folder-written sheet, and the folder read back with libdvdread.
#include "WizardTestSupport.h"

#include "DvdFixture.h"

#include <OVCoreLib/COVLocalizedStrings.h>
#include <OVDVDAuthor/OVDVDAuthor.h>
#include <OVUITestSupport.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Waited for at least limitMs, and past it while the program still works.
bool pumpUntil(const std::function<bool()>& done, int limitMs)
{
    return ovtest::waitUntil(done, limitMs);
}

void grab(QWidget* window, const char* name)
{
    pump(300);
    const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
    EXPECT_FALSE(shot.isNull()) << name;
    ovtest::saveRendering(shot, QString::fromLatin1(name));
}

// Shows a main window of the application's size and colour and opens the
// wizard's sheet on it; the sheet, which shows once the loop turns.
QDialog* openOnMainWindow(wizardtest::Wizard& w)
{
    w.window->setWindowTitle(QStringLiteral("Zidorazi"));
    w.window->setStyleSheet(QStringLiteral("background: rgb(51,51,51);"));
    w.window->resize(1152, 765);
    w.window->show();
    pump(300);
    w.wizard->loadDVDCreatorView(&w.project.manager, w.window.get());
    return w.wizard->sheet();
}

} // namespace

TEST(DVDWizardWindow, PagesAndARealFolderRun)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    wizardtest::Wizard w(3, 1, 2.0);
    w.wizard->setStartTask({}); // the real task
    w.wizard->setStopTask({});
    QDialog* sheet = openOnMainWindow(w);
    ASSERT_TRUE(pumpUntil([&] { return sheet->isVisible(); }, 5000));
    grab(sheet, "dvd-wizard-window-page0");

    w.wizard->next();
    grab(sheet, "dvd-wizard-window-page1-burn");
    w.wizard->isoSetting();
    grab(sheet, "dvd-wizard-window-page1-iso");
    QTemporaryDir out;
    w.wizard->dvdFolderPathButton()->setText(out.path());
    w.wizard->dvdFolder();
    grab(sheet, "dvd-wizard-window-page1-folder");

    w.wizard->OK();
    ASSERT_EQ(w.wizard->currentPage(), 2);
    grab(sheet, "dvd-wizard-window-page2-running");

    auto finished = [&] {
        for (QMessageBox* box : w.alerts(w.window.get()))
            if (box->text() == QString::fromUtf8(OVLocalizedString("LV_D_TP_DVD_FOLDER_CREATED")))
                return true;
        return false;
    };
    ASSERT_TRUE(pumpUntil(finished, 240000)) << "the folder run did not end with its sheet";
    EXPECT_FALSE(w.wizard->isRunning());
    EXPECT_FALSE(sheet->isVisible());
    grab(w.window.get(), "dvd-wizard-window-folder-written");
    w.answerAlerts(w.window.get());

    const dvdfix::DvdInfo dvd = dvdfix::readDvd(out.path().toStdString());
    EXPECT_TRUE(dvd.ok) << dvd.error;
    EXPECT_EQ(dvd.titles, 3);
    // Nobody touched the language box: the disc speaks the row it shows.
    auto* languageBox = sheet->findChild<QComboBox*>(QStringLiteral("DVDLanguageBox"));
    ASSERT_NE(languageBox, nullptr);
    EXPECT_EQ(languageBox->currentText(), QStringLiteral("English"));
    const std::string shown = COVDVDLanguage::GetInstance()->getLanguageCode(languageBox->currentIndex());
    EXPECT_EQ(dvd.menuLanguage, shown);
    EXPECT_EQ(dvd.audioLanguage, shown);
    EXPECT_EQ(dvd.menuAudioLanguage, shown);
    std::printf("disc languages: menu %s, title audio %s, menu audio %s (box shows %s)\n", dvd.menuLanguage.c_str(),
                dvd.audioLanguage.c_str(), dvd.menuAudioLanguage.c_str(), shown.c_str());
}

// A disc name that does not fit is refused on the wizard with its sheet,
// before anything starts; the sheet is looked at as the user sees it.
TEST(DVDWizardWindow, ATooLongDiscNameIsRefusedWithASheet)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    wizardtest::Wizard w(2, 1, 2.0);
    QDialog* sheet = openOnMainWindow(w);
    ASSERT_TRUE(pumpUntil([&] { return sheet->isVisible(); }, 5000));
    w.wizard->next();
    DiscoraMedium blank;
    blank.present = true;
    blank.blank = true;
    blank.profile = "DVD-R sequential recording";
    blank.freeBytes = int64_t(4) << 30;
    w.insert(blank);
    // 17 letters of two bytes each: 34 bytes.
    w.wizard->discNameField()->setText(QString(17, QChar(0xfc)));
    w.wizard->OK();
    ASSERT_TRUE(pumpUntil([&] { return !w.alerts(sheet).empty(); }, 5000));
    QMessageBox* box = w.alerts(sheet).front();
    EXPECT_EQ(box->text(), QString::fromUtf8(OVLocalizedString("LV_D_TP_DISC_NAME_TOO_LONG")));
    EXPECT_EQ(w.starts, 0);
    EXPECT_EQ(w.wizard->currentPage(), 1);
    pump(300);
    const QImage screen = sheet->screen()->grabWindow(0).toImage();
    ovtest::saveRendering(screen, QStringLiteral("dvd-wizard-window-disc-name-too-long"));
    // The whole sheet is on the screen, its text inside it.
    const QRect onScreen(box->mapToGlobal(QPoint(0, 0)), box->size());
    EXPECT_TRUE(screen.rect().contains(onScreen)) << onScreen.x() << "," << onScreen.y();
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    w.answerAlerts(sheet);
    EXPECT_TRUE(w.alerts(sheet).empty());
}
