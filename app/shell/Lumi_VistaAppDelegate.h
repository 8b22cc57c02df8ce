#pragma once
// The application's delegate: documents opened from the command line or the
// desktop, and quit requests. It never owns the controller.
#include <QObject>
#include <QString>
#include <QStringList>

class LVVozudodivControl;

class Lumi_VistaAppDelegate : public QObject {
    Q_OBJECT
public:
    explicit Lumi_VistaAppDelegate(LVVozudodivControl* control, QObject* parent = nullptr);

    // Sends a ".lvk" document (any letter case) to the controller; false,
    // and nothing sent, for any other file.
    bool openFile(const QString& path);
    // A quit request: quits when the controller agrees; otherwise its save
    // question repeats the request once answered.
    void requestQuit();

    // The first argument after the program naming a ".lvk" file, made
    // absolute; empty when there is none. Later documents are ignored: two
    // would merge two projects into one.
    static QString firstLaunchDocument(const QStringList& arguments);

private:
    LVVozudodivControl* m_lvControl;
};
