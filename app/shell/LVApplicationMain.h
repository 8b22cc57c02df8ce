#pragma once
// The program's run, split so tests drive it under their own application.
#include <QStringList>

class LVShellFactory;
class LVSingleInstance;

// Builds the delegate and the main window controller, hands the first launch
// document to the delegate, runs the event loop, then takes the controller
// down. Returns the event loop's result. factory: null for the real panes.
// instance: the elected instance whose forwarded documents the run takes.
int LVRunApplication(const QStringList& arguments, LVShellFactory* factory = nullptr,
                     LVSingleInstance* instance = nullptr);

// The whole program: application object, log and libraries up, the run,
// libraries and log down (always, the log last).
int LVApplicationMain(int argc, char** argv);
// The same under an application object that already exists (the journey
// test's); arguments as QCoreApplication::arguments() gives them.
int LVApplicationRun(const QStringList& arguments);
