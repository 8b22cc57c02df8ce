#pragma once
// One instance per user. The first start takes a lock file in the user's
// runtime folder and listens on a local socket there (user-only access); a
// later start sends it one line, the absolute path of its first ".lvk"
// argument or "activate", and ends. A lock left by a killed instance is
// taken over. An instance that is quitting takes no more messages but keeps
// the lock until its process ends; a start meanwhile waits for the lock.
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

    // folder: the runtime folder ($XDG_RUNTIME_DIR when empty).
    explicit LVSingleInstance(const QString& folder = QString(), QObject* parent = nullptr);
    ~LVSingleInstance() override;

    // Takes the lock and listens; false when another instance holds it for
    // longer than waitMs.
    bool elect(int waitMs = 0);
    // Sends message to the running instance; false when none answered.
    bool forward(const QString& message) const;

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
};
