// The DVD step: the DVD wizard opened as a user opens it, its menu designer
// given a template, a renamed title and menu music, then a DVD folder, an
// ISO image and a burn into the burner's pseudo drive (a file), each read
// back with libdvdread.
#include "JourneyDriver.h"
#include "ProgramRun.h"

#include "DvdFixture.h"
#include "OVMenuWindowView.h"
#include "ZKImageListView.h"

#include <OVCoreLib/COVLocalizedStrings.h>
#include <OVUI/OVOpener.h>
#include <OVUI/OVUIGeometry.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace journey {

namespace {

QString text(const char* key)
{
    return QString::fromUtf8(OVLocalizedString(key));
}

// The file behind the burner's pseudo drive, from the address the test gave the burner.
QString pseudoDisc()
{
    const QString address = qEnvironmentVariable("ZIDORAZI_BURN_EXTRA_DRIVES");
    return address.startsWith(QLatin1String("stdio:")) ? address.mid(6) : QString();
}

int slideshowsIn(const QString& project)
{
    QFile f(project);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return static_cast<int>(
        QString::fromUtf8(f.readAll()).count(QRegularExpression(QStringLiteral("<Slideshow[\\s/>]"))));
}

double secondsOf(const QString& media)
{
    AVFormatContext* format = nullptr;
    double seconds = 0;
    if (avformat_open_input(&format, QFile::encodeName(media).constData(), nullptr, nullptr) == 0) {
        if (avformat_find_stream_info(format, nullptr) >= 0 && format->duration > 0)
            seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
        avformat_close_input(&format);
    }
    return seconds;
}

// The share of pixels that differ between two pictures of one size.
double changed(const QImage& a, const QImage& b)
{
    if (a.isNull() || a.size() != b.size())
        return 1.0;
    qint64 differ = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            differ += std::abs(qRed(p[x]) - qRed(q[x])) + std::abs(qGreen(p[x]) - qGreen(q[x])) +
                          std::abs(qBlue(p[x]) - qBlue(q[x])) >
                      48;
    }
    return static_cast<double>(differ) / (static_cast<double>(a.width()) * a.height());
}

// Waits until w's pixels differ from before in more than share of them
// (a busy machine paints late), while the program or the X server works;
// the share seen last.
double waitForChange(Driver& d, const QPointer<QWidget>& w, const QImage& before, double share)
{
    double seen = 0;
    zido::test::waitWhileWorking(
        [&] {
            seen = changed(before, d.grab(w));
            if (seen > share)
                return true;
            d.pause(100);
            return false;
        },
        std::chrono::milliseconds(10000));
    return seen;
}

QString lineText(Driver& d, const QPointer<QWidget>& w)
{
    return d.get<QString>([&] {
        auto* field = qobject_cast<QLineEdit*>(w.data());
        return field ? field->text() : QString();
    });
}

QString buttonText(Driver& d, const QPointer<QWidget>& w)
{
    return d.get<QString>([&] {
        auto* button = qobject_cast<QAbstractButton*>(w.data());
        return button ? button->text() : QString();
    });
}

// A user's new text for a field: clicked, all of it selected, typed over.
void typeInto(Driver& d, const QPointer<QWidget>& field, const QString& typed)
{
    d.click(field);
    d.key(field, Qt::Key_A, Qt::ControlModifier);
    d.type(field, typed);
    EXPECT_EQ(lineText(d, field), typed);
}

// Folders the success sheets asked the desktop to show.
struct OpenedFolders {
    QList<QUrl> urls; // touched on the GUI thread only
};

class DvdStep {
public:
    DvdStep(Driver& d, JourneyState& s) : d(d), s(s) {}

    void run();

private:
    QPointer<QWidget> openWizard(bool fromMenu);
    void designMenu();
    void applyTemplate();
    void renameTitle();
    void addMenuMusic();
    QPointer<QWidget> outputPage();
    // OK, the progress page, the end's sheet answered; false when the run
    // did not end with sheetText.
    bool produce(const QString& name, const QString& sheetText, double* seconds = nullptr);
    void writeFolder();
    void writeImage();
    void burnDisc();
    void expectDvd(const std::string& path, const char* what);

    Driver& d;
    JourneyState& s;
    QPointer<QWidget> m_sheet;
    QPointer<QWidget> m_canvas;
    int m_slideshows = 0;
    QString m_newTitle = QStringLiteral("Our Holiday");
    QString m_menuMusic;
    dvdfix::DvdInfo m_folder;
    std::shared_ptr<OpenedFolders> m_opened = std::make_shared<OpenedFolders>();
};

QPointer<QWidget> DvdStep::openWizard(bool fromMenu)
{
    if (fromMenu)
        d.menu(QStringLiteral("LV_M_CT_MENU_PRODUCE"), QStringLiteral("LV_M_CT_ITEM_BURN_DVD"));
    else
        d.click(QStringLiteral("LVBurnDVDButton"));
    m_sheet = d.find(QStringLiteral("DVDCreatorSheet"));
    EXPECT_TRUE(m_sheet) << "the DVD wizard did not open";
    if (!m_sheet)
        return m_sheet;
    m_canvas = d.findIn(m_sheet, QStringLiteral("DVDMenuCanvas"));
    EXPECT_TRUE(m_canvas) << "the wizard shows no menu designer";
    return m_sheet;
}

void DvdStep::applyTemplate()
{
    QPointer<QWidget> list = d.findIn(m_sheet, QStringLiteral("DVDMenuLibraryList"));
    ASSERT_TRUE(list);
    // Another template than the page's, found where the list draws it.
    ASSERT_TRUE(d.waitFor([&] {
        auto* l = qobject_cast<ZKImageListView*>(list.data());
        return l && l->dataSource() && l->dataSource()->numberOfItemsInImageListView(l) > 1;
    })) << "the designer lists fewer than two templates";
    const int chosen = d.get<int>([&] {
        return qobject_cast<ZKImageListView*>(list.data())->getSelectedIndex() == 1 ? 0 : 1;
    });
    const QPoint at = d.get<QPoint>([&] {
        auto* l = qobject_cast<ZKImageListView*>(list.data());
        const COVRectEx cell = l->currentLayout().cellRect(chosen);
        return l->toQtPoint(COVPointEx(cell.x + cell.w / 2, cell.y + cell.h / 2)).toPoint();
    });
    const QImage before = d.grab(m_canvas);
    d.click(list, at);
    EXPECT_TRUE(d.waitFor([&] { return qobject_cast<ZKImageListView*>(list.data())->getSelectedIndex() == chosen; },
                          10000))
        << "the template was not chosen";
    EXPECT_GT(waitForChange(d, m_canvas, before, 0.1), 0.1) << "the menu page looks the same after the template";
}

void DvdStep::renameTitle()
{
    // The first title's caption, where the canvas draws it.
    const auto captionAt = [&] {
        return d.get<QPoint>([&] {
            auto* canvas = static_cast<OVMenuWindowView*>(m_canvas.data());
            const COVRectEx r = canvas->captionViewRect(0);
            return OVFlipPoint(COVPointEx(r.x + r.w / 2, r.y + r.h / 2), canvas->height()).toPoint();
        });
    };
    const QImage before = d.grab(m_canvas);
    d.doubleClick(m_canvas, captionAt());
    QPointer<QWidget> field = d.findIn(m_sheet, QStringLiteral("DVDMenuCaptionField"), 10000);
    ASSERT_TRUE(field) << "a double click on the caption opened no editor";
    EXPECT_FALSE(lineText(d, field).isEmpty());
    d.shot(m_sheet, QStringLiteral("dvd-designer-caption-editor"));
    d.replaceText(field, m_newTitle);
    // The editor stays until the next press on the canvas; one beside the page ends it.
    d.click(m_canvas, QPoint(4, 4));
    EXPECT_TRUE(d.waitFor([&] { return !field || !field->isVisible(); }, 10000)) << "the editor stayed open";
    EXPECT_TRUE(d.findIn(m_sheet, QStringLiteral("DVDNextButton"), 5000)) << "the designer's page was left";
    EXPECT_GT(waitForChange(d, m_canvas, before, 0.0005), 0.0005) << "the caption looks the same";

    // Opened again, the editor holds the new name.
    d.doubleClick(m_canvas, captionAt());
    field = d.findIn(m_sheet, QStringLiteral("DVDMenuCaptionField"), 10000);
    ASSERT_TRUE(field);
    EXPECT_EQ(lineText(d, field), m_newTitle);
    d.click(m_canvas, QPoint(4, 4));
    EXPECT_TRUE(d.waitFor([&] { return !field || !field->isVisible(); }, 10000));
}

void DvdStep::addMenuMusic()
{
    ASSERT_FALSE(s.music.isEmpty()) << "no music to put under the menu";
    m_menuMusic = s.music.last();
    d.click(d.findIn(m_sheet, QStringLiteral("DVDMenuMusicButton")));
    d.answerFileDialog(m_menuMusic);
    QPointer<QWidget> field = d.findIn(m_sheet, QStringLiteral("DVDMenuMusicField"));
    ASSERT_TRUE(field);
    EXPECT_TRUE(d.waitFor([&] { return lineText(d, field) == QFileInfo(m_menuMusic).fileName(); }, 10000))
        << "the music field shows \"" << lineText(d, field).toStdString() << "\"";
}

void DvdStep::designMenu()
{
    d.shot(m_sheet, QStringLiteral("dvd-wizard-designer"));
    applyTemplate();
    renameTitle();
    addMenuMusic();
    d.shot(m_sheet, QStringLiteral("dvd-designer-template-title-music"));
}

QPointer<QWidget> DvdStep::outputPage()
{
    d.click(d.findIn(m_sheet, QStringLiteral("DVDNextButton")));
    QPointer<QWidget> page = d.findIn(m_sheet, QStringLiteral("DVDOutputPage"));
    EXPECT_TRUE(page) << "Next did not show the output settings";
    return page;
}

bool DvdStep::produce(const QString& name, const QString& sheetText, double* seconds)
{
    QElapsedTimer clock;
    clock.start();
    d.click(d.findIn(m_sheet, QStringLiteral("DVDOKButton")));
    QPointer<QWidget> progress = d.findIn(m_sheet, QStringLiteral("DVDProgressPage"), 10000);
    EXPECT_TRUE(progress) << "OK did not start the " << name.toStdString();
    if (!progress)
        return false;
    // Pictured once the titles are under way.
    QPointer<QWidget> titles = d.findIn(progress, QStringLiteral("DVDTitleProgress"), 5000);
    d.waitFor([&] {
        auto* bar = qobject_cast<QProgressBar*>(titles.data());
        return !bar || !bar->isVisible() || bar->value() > 0;
    }, 60000);
    d.shot(progress, QStringLiteral("dvd-progress-%1").arg(name));

    const QString shown = d.alertText(180000);
    if (seconds)
        *seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    EXPECT_EQ(shown, sheetText) << "the " << name.toStdString() << " ended otherwise";
    QPointer<QWidget> sheet = d.modalWindow(5000);
    if (sheet)
        d.shot(sheet, QStringLiteral("dvd-%1-done").arg(name));
    d.answerAlert(text("LV_C_OK"));
    EXPECT_TRUE(d.waitFor([&] { return !m_sheet || !m_sheet->isVisible(); }, 10000)) << "the wizard stayed open";
    return shown == sheetText;
}

void DvdStep::expectDvd(const std::string& path, const char* what)
{
    SCOPED_TRACE(what);
    const dvdfix::DvdInfo dvd = dvdfix::readDvd(path);
    ASSERT_TRUE(dvd.ok) << dvd.error << " reading " << path;
    EXPECT_EQ(dvd.titles, m_slideshows);
    EXPECT_GE(dvd.menuPgcs, 1);
    EXPECT_FALSE(dvd.buttons.empty()) << "the menu has no buttons";
    ASSERT_FALSE(dvd.titleSeconds.empty());
    if (s.showDuration > 0) {
        EXPECT_NEAR(dvd.titleSeconds.front(), s.showDuration, 1.0);
    }
    // The menu plays as long as its music, and a page at least ten seconds.
    ASSERT_FALSE(dvd.menuSeconds.empty());
    EXPECT_NEAR(dvd.menuSeconds.front(), std::max(secondsOf(m_menuMusic), 10.0), 1.5);
    if (!m_folder.ok) {
        m_folder = dvd;
        return;
    }
    // The image and the disc hold what the folder holds.
    EXPECT_EQ(dvd.titles, m_folder.titles);
    EXPECT_EQ(dvd.menuPgcs, m_folder.menuPgcs);
    EXPECT_EQ(dvd.videoFormat, m_folder.videoFormat);
    EXPECT_EQ(dvd.aspect, m_folder.aspect);
    EXPECT_EQ(dvd.buttons, m_folder.buttons);
    ASSERT_EQ(dvd.titleSeconds.size(), m_folder.titleSeconds.size());
    for (size_t i = 0; i < dvd.titleSeconds.size(); ++i)
        EXPECT_NEAR(dvd.titleSeconds[i], m_folder.titleSeconds[i], 0.1) << "title " << i + 1;
}

void DvdStep::writeFolder()
{
    const QString folder = s.root + QStringLiteral("/DVD folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    QPointer<QWidget> page = outputPage();
    ASSERT_TRUE(page);
    d.shot(m_sheet, QStringLiteral("dvd-wizard-burn-settings"));
    d.click(d.findIn(m_sheet, QStringLiteral("DVDFolderKindButton")));
    QPointer<QWidget> where = d.findIn(m_sheet, QStringLiteral("DVDFolderPathButton"));
    d.click(where);
    d.answerFileDialog(folder);
    EXPECT_TRUE(d.waitFor([&] { return buttonText(d, where) == folder; }, 10000))
        << "the folder button shows \"" << buttonText(d, where).toStdString() << "\"";
    d.shot(m_sheet, QStringLiteral("dvd-wizard-folder-settings"));
    ASSERT_TRUE(produce(QStringLiteral("folder"), text("LV_D_TP_DVD_FOLDER_CREATED"), &s.dvdFolderSeconds));
    EXPECT_TRUE(d.waitFor([&] { return m_opened->urls.contains(QUrl::fromLocalFile(folder)); }, 5000))
        << "the folder was not shown";
    expectDvd(folder.toStdString(), "DVD folder");
}

void DvdStep::writeImage()
{
    const QString folder = s.root + QStringLiteral("/DVD image");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(openWizard(true));
    QPointer<QWidget> page = outputPage();
    ASSERT_TRUE(page);
    d.click(d.findIn(m_sheet, QStringLiteral("DVDIsoKindButton")));
    QPointer<QWidget> where = d.findIn(m_sheet, QStringLiteral("DVDIsoPathButton"));
    d.click(where);
    d.answerFileDialog(folder);
    EXPECT_TRUE(d.waitFor([&] { return buttonText(d, where) == folder; }, 10000));
    EXPECT_TRUE(d.waitFor([&] { return m_sheet && m_sheet->isActiveWindow(); }, 5000))
        << "the wizard has the keyboard again once the folder panel closed";
    QPointer<QWidget> name = d.findIn(m_sheet, QStringLiteral("DVDIsoName"));
    typeInto(d, name, QStringLiteral("Journey"));
    d.shot(m_sheet, QStringLiteral("dvd-wizard-image-settings"));
    ASSERT_TRUE(produce(QStringLiteral("image"), text("LV_D_TP_ISO_CREATE_SUCCESS")));
    const QString image = folder + QStringLiteral("/Journey.iso");
    ASSERT_TRUE(QFileInfo(image).isFile()) << "no image at " << image.toStdString();
    expectDvd(image.toStdString(), "ISO image");
}

void DvdStep::burnDisc()
{
    const QString disc = pseudoDisc();
    ASSERT_FALSE(disc.isEmpty()) << "the burner was given no pseudo drive";
    ASSERT_TRUE(openWizard(false));
    QPointer<QWidget> page = outputPage();
    ASSERT_TRUE(page);
    // The pseudo drive is the burner's "stdio file" drive of that file;
    // chosen unless the box shows it already (the only drive of a machine without burners).
    QPointer<QWidget> drives = d.findIn(m_sheet, QStringLiteral("DVDDriveBox"));
    const QString drive = QStringLiteral("stdio file(%1)").arg(disc);
    const auto shownDrive = [&] {
        return d.get<QString>([&] {
            auto* box = qobject_cast<QComboBox*>(drives.data());
            return box ? box->currentText() : QString();
        });
    };
    if (shownDrive() != drive)
        d.choose(drives, drive);
    EXPECT_EQ(shownDrive(), drive);
    QPointer<QWidget> name = d.findIn(m_sheet, QStringLiteral("DVDDiscName"));
    typeInto(d, name, QStringLiteral("JOURNEY"));
    d.shot(m_sheet, QStringLiteral("dvd-wizard-burn-to-drive"));
    ASSERT_TRUE(produce(QStringLiteral("burn"), text("LV_D_TP_DVD_CREATE_SUCCESS")));
    expectDvd(disc.toStdString(), "burnt disc");
}

void DvdStep::run()
{
    m_slideshows = slideshowsIn(s.projectPath);
    ASSERT_GT(m_slideshows, 0) << "no slideshow in " << s.projectPath.toStdString();
    // The success sheets show the output folder on the desktop: noted instead.
    std::shared_ptr<OpenedFolders> opened = m_opened;
    d.gui([opened] {
        OVSetURLOpener([opened](const QUrl& url) {
            opened->urls << url;
            return true;
        });
    });

    ASSERT_TRUE(openWizard(false));
    designMenu();
    if (::testing::Test::HasFailure())
        return;
    writeFolder();
    if (::testing::Test::HasFailure() || s.dvdFolderOnly)
        return;
    writeImage();
    if (::testing::Test::HasFailure())
        return;
    burnDisc();
}

} // namespace

void authorDvd(Driver& d, JourneyState& s)
{
    if (s.photos.isEmpty())
        return; // an empty project: the earlier steps did not run
    DvdStep step(d, s);
    step.run();
    d.gui([] { OVSetURLOpener({}); });
    // No window manager runs under Xvfb to hand activation back to the main
    // window when the last sheet closes; a user clicks it.
    EXPECT_TRUE(d.activate(d.find(QStringLiteral("LVMainWindow"))));
}

} // namespace journey
