#pragma once
// A quit as a person makes it (Ctrl+Q on the X server's keyboard) while the
// program is proven to be decoding a photo: its log says the decode began
// and has not ended. For the quit test and bench_quit, which start the real
// program under Xvfb.
#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>

#include <functional>
#include <string>

namespace quittest {

// What a run's log says of the decodes of one picture file.
struct DecodeLog {
    int began = 0;
    int stopped = 0; // stopped midway, by a quit
    int ended = 0;   // ended or failed
    bool underWay() const { return began > stopped + ended; }
};

// The decode lines of log about the picture whose path ends in fileName.
DecodeLog decodesIn(const QByteArray& log, const QString& fileName);

// The log folder of a program run with this XDG_DATA_HOME.
QString logFolder(const QString& dataHome);

// What a run writes into a log folder: the files' sizes before it started,
// then the part of the one file it writes (named by the second it started
// in, so an earlier run of the same second appends to the same file).
class RunLog {
public:
    explicit RunLog(const QString& folder);
    // What the run has written so far (empty before its first line).
    QByteArray written();

private:
    QString m_folder;
    QMap<QString, qint64> m_before;
    QString m_file;
    qint64 m_from = 0;
};

struct QuitRun {
    std::string failure;       // empty when the steps ran
    DecodeLog atQuit;          // just before Ctrl+Q was pressed
    DecodeLog atEnd;           // once the process had ended
    long long keyToEndMs = -1; // from Ctrl+Q to the end of the process
    int exitCode = -1;
    bool normalExit = false;
    bool decodeUnderWayAtQuit() const { return atQuit.underWay() && atEnd.stopped > 0; }
};

// Starts exe in program (its environment set, with XDG_DATA_HOME as
// dataHome, on this display), waits until its own log
// says the decode of fileName began and its window has the keyboard, then
// presses Ctrl+Q while that decode is still under way, and waits for the end.
// rightAfter, when given, runs at once after the keys (a start while the
// program ends). Every wait lasts while the program works (uses CPU time or
// logs): once it stood still for a minute it is killed, and failure says
// what was seen (its log's last lines, where the keyboard focus was).
QuitRun quitDuringDecode(QProcess& program, const QString& exe, const QStringList& arguments, const QString& dataHome,
                         const QString& fileName, const std::function<void()>& rightAfter = {});

// Presses Ctrl+Q once the window of process pid has the keyboard, and
// nothing else; false when the display cannot be had, or the program ended
// or stood still for a minute before its window had the keyboard.
bool pressCtrlQWhenFocused(qint64 pid, QProcess& program);

} // namespace quittest
