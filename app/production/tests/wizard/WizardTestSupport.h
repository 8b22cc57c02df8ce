#pragma once
// The DVD wizard's test fixture: a project of short slideshows, the wizard
// built as the shell builds it (off the main thread, then its main-thread
// step), a burner over a scripted drive, a parent window, and the sheets
// shown on it.
#include "CDiscora.h"
#include "DVDCreatorControl.h"
#include "DiscoraBackend.h"
#include "DVDTestSupport.h"

#include <QMessageBox>
#include <QWidget>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace wizardtest {

class ScriptedDrive : public IDiscoraBackend {
public:
    int drives = 1;
    DiscoraMedium state;
    std::string writable = "DVD-R sequential recording";
    std::vector<std::string> grabbed;
    int loads = 0;    // grabs that asked to close the tray
    int releases = 0; // of a grabbed drive
    int mediumReads = 0;
    std::atomic<int> erases{0}; // asked for on the burner's own thread

    DiscoraStart scan(std::vector<DiscoraDrive>* drives, std::string* error) override;
    bool grab(const std::string& address, bool loadTray) override;
    void release() override;
    DiscoraMedium medium() override
    {
        ++mediumReads;
        return state;
    }
    bool canWrite(const std::string& profile) override { return profile == writable; }
    bool prepareBurn(int fd, int64_t, int, std::string*) override
    {
        ::close(fd);
        return false;
    }
    DiscoraStart startBurn(std::string*) override { return DiscoraStart::Failed; }
    void dropBurn() override {}
    DiscoraStart startErase(std::string*) override;
    DiscoraProgress progress() override { return {}; }
    bool wroteWell() override { return true; }
    void cancel() override {}
    std::string takeErrors() override { return {}; }

private:
    bool m_held = false;
};

struct Wizard {
    explicit Wizard(int slideshows = 3, int drives = 1, double seconds = 2.0);
    ~Wizard();
    // The medium the drive reports from now on.
    void insert(const DiscoraMedium& medium);
    // Shows the wizard on the window and goes to page 1.
    void showOutputPage();
    // Visible message boxes on w (the window or the wizard's sheet).
    std::vector<QMessageBox*> alerts(QWidget* w) const;
    // Clicks the first button of every visible alert.
    void answerAlerts(QWidget* w);
    void event(int type, int action, int percent = 0, int allPercent = 0);

    dvdtest::Project project;
    ScriptedDrive* drive = nullptr; // owned by burner
    std::unique_ptr<CDiscora> burner;
    std::unique_ptr<DVDCreatorControl> wizard;
    std::unique_ptr<QWidget> window;
    int starts = 0;
    int stops = 0;
    int targetCalls = 0;
    bool widgetsMadeOffThread = false;
};

} // namespace wizardtest
