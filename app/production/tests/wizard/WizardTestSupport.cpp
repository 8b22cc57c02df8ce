/*
 * Builds a wizard around a scripted drive and plays the user and the disc task for it. The
 * constructor hands the drive to the burner, makes the wizard on another thread and replaces its
 * start and stop tasks with counters. Tests then change the medium, post task events and answer
 * alerts through the helpers, which mostly turn the event loop so that the effects are in place on
 * return.
 */
#include "WizardTestSupport.h"

#include <OVUITestSupport.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>

#include <thread>

namespace wizardtest {

DiscoraStart ScriptedDrive::scan(std::vector<DiscoraDrive>* list, std::string*)
{
    list->clear();
    for (int i = 0; i < drives; ++i)
        list->push_back({"scripted:" + std::to_string(i), "Scripted Drive " + std::to_string(i), "SD-1"});
    return DiscoraStart::Started;
}

bool ScriptedDrive::grab(const std::string& address, bool loadTray)
{
    grabbed.push_back(address);
    loads += loadTray ? 1 : 0;
    m_held = true;
    return true;
}

void ScriptedDrive::release()
{
    // Counts a release only when a grab came before it, so a repeated release leaves the count
    // alone.
    if (m_held)
        ++releases;
    m_held = false;
}

DiscoraStart ScriptedDrive::startErase(std::string*)
{
    ++erases;
    return DiscoraStart::Started;
}

Wizard::Wizard(int slideshows, int drives, double seconds) : project(slideshows, seconds)
{
    auto backend = std::make_unique<ScriptedDrive>();
    // The raw pointer is taken before the move, since the burner owns the backend from then on; it
    // stays usable as long as the burner lives.
    drive = backend.get();
    drive->drives = drives;
    burner = std::make_unique<CDiscora>(std::move(backend));
    // Built as the shell builds it: off the main thread, no widget there.
    const int widgetsBefore = QApplication::allWidgets().size();
    DVDCreatorControl* made = nullptr;
    // moveToThread() has to be called on the thread the object lives on, so it runs inside the
    // lambda. The join comes before made is read and before the widgets are counted again.
    std::thread([&] {
        made = new DVDCreatorControl(&project.manager);
        made->moveToThread(QCoreApplication::instance()->thread());
    }).join();
    widgetsMadeOffThread = QApplication::allWidgets().size() != widgetsBefore;
    wizard.reset(made);
    wizard->setBurner(burner.get());
    wizard->setStartTask([this] {
        ++starts;
        return true;
    });
    wizard->setStopTask([this] { ++stops; });
    wizard->setTarget(wizard.get());
    wizard->setAction([this](QObject*) { ++targetCalls; });
    wizard->queueMainThreadStep();
    ovtest::processEvents();
    window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("MainWindow"));
    window->resize(1280, 800);
    window->show();
}

Wizard::~Wizard()
{
    // The wizard goes before the window it was shown on, and before the burner and project, which
    // it knows by plain pointers and which are destroyed later as members.
    wizard.reset();
    window.reset();
}

void Wizard::insert(const DiscoraMedium& medium)
{
    drive->state = medium;
    burner->poll();
}

void Wizard::showOutputPage()
{
    wizard->loadDVDCreatorView(&project.manager, window.get());
    ovtest::processEvents();
    wizard->next();
    ovtest::processEvents();
}

std::vector<QMessageBox*> Wizard::alerts(QWidget* w) const
{
    std::vector<QMessageBox*> list;
    if (!w)
        return list;
    for (QMessageBox* box : w->findChildren<QMessageBox*>(Qt::FindDirectChildrenOnly))
        if (box->isVisible())
            list.push_back(box);
    return list;
}

void Wizard::answerAlerts(QWidget* w)
{
    // alerts() returns its own list, so a click that closes a box does not disturb the loop.
    for (QMessageBox* box : alerts(w))
        if (!box->buttons().isEmpty())
            box->buttons().first()->click();
    ovtest::processEvents();
}

void Wizard::event(int type, int action, int percent, int allPercent)
{
    DVDTaskEvent e;
    // The event carries the wizard's current run id, so it counts as coming from the present run.
    e.runId = wizard->runId();
    e.type = type;
    e.action = action;
    e.percent = percent;
    e.allPercent = allPercent;
    wizard->statusChangeNotification(e);
    ovtest::processEvents();
}

} // namespace wizardtest
