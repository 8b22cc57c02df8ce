#pragma once
// One instance per user. The first start takes a lock file in the user's
// runtime folder and listens on a local socket there (user-only access); a
// later start sends it one line, the absolute path of its first ".lvk"
// argument or "activate", and ends once it is answered "taken". A lock left
// by a killed instance is taken over. From the moment of its quit an
// instance takes no more messages (it stops listening, and answers "ending"
// to one it has not read yet) but keeps the lock until its process ends; a
// start meanwhile waits for the lock.
// Messages are outside input: only a line of valid UTF-8 of at
// most 4 096 bytes naming an existing regular ".lvk" file by its absolute
// path, or "activate", is taken; anything else is dropped with a log line.
// Main thread only.
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QLocalServer;
class QLockFile;

class LVSingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxMessageBytes = 4096;
    static constexpr int kAnswerWaitMs = 10000;

    // folder: the runtime folder ($XDG_RUNTIME_DIR when empty).
    explicit LVSingleInstance(const QString& folder = QString(), QObject* parent = nullptr);
    ~LVSingleInstance() override;

    // Takes the lock and listens; false when another instance holds it for
    // longer than waitMs.
    bool elect(int waitMs = 0);
    // Sends message to the running instance; false when none took it (none
    // listens, or it is ending). One that is busy past answerWaitMs has the
    // message in its queue: true.
    bool forward(const QString& message, int answerWaitMs = kAnswerWaitMs) const;
    // The run ends: later starts wait for the lock. Idempotent.
    void stopTaking();
    bool isTaking() const { return m_server && !m_ending; }

    // The line a later start sends for its arguments (program first).
    static QString messageForArguments(const QStringList& arguments);
    // The path a message asks for, "" for "activate", nullopt (logged) for
    // anything else.
    static std::optional<QString> acceptMessage(const QByteArray& line);

    QString lockPath() const;
    QString socketPath() const;

signals:
    // A document to open (absolute path), or "" to raise the window.
    void requested(const QString& path);

private:
    void readFrom(class QLocalSocket* socket);

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    bool m_ending = false;
};
