#include "LVSingleInstance.h"

#include "Lumi_VistaAppDelegate.h"

#include <OVCoreLib/COVObject.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>

namespace {

const char kActivate[] = "activate";
const char kTaken[] = "taken\n";
const char kEnding[] = "ending\n";

void drop(const char* why)
{
    COVObject::LogMessage(OV_LOG_WARNING, "Vozudodiv:a forwarded request was dropped: %s", why);
}

} // namespace

LVSingleInstance::LVSingleInstance(const QString& folder, QObject* parent) : QObject(parent), m_folder(folder)
{
    if (m_folder.isEmpty())
        m_folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

LVSingleInstance::~LVSingleInstance()
{
    if (m_server)
        m_server->close();
}

QString LVSingleInstance::lockPath() const
{
    return m_folder + QStringLiteral("/zidorazi.lock");
}

QString LVSingleInstance::socketPath() const
{
    return m_folder + QStringLiteral("/zidorazi.socket");
}

bool LVSingleInstance::elect(int waitMs)
{
    m_lock = std::make_unique<QLockFile>(lockPath());
    // A lock whose process is gone is stale and taken over.
    if (!m_lock->tryLock(std::max(0, waitMs))) {
        m_lock.reset();
        return false;
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a killed instance: the lock says it is ours now.
    QLocalServer::removeServer(socketPath());
    if (!m_server->listen(socketPath()))
        COVObject::LogMessage(OV_LOG_WARNING, "Vozudodiv:documents from later starts cannot be received: %s",
                              m_server->errorString().toUtf8().constData());
    // A request that came while the run ends would be lost: from the quit
    // on, later starts find no one answering and wait for the lock. The
    // shell says so at the quit itself; this is for every other way out.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &LVSingleInstance::stopTaking);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
            readFrom(socket);
        }
    });
    return true;
}

void LVSingleInstance::readFrom(QLocalSocket* socket)
{
    QByteArray buffer = socket->property("zidoBuffer").toByteArray();
    buffer += socket->read(kMaxMessageBytes + 2 - buffer.size());
    const qsizetype end = buffer.indexOf('\n');
    if (end < 0 && buffer.size() <= kMaxMessageBytes) {
        socket->setProperty("zidoBuffer", buffer);
        return;
    }
    socket->setProperty("zidoBuffer", QByteArray());
    socket->disconnect(this);
    // The answer goes first: what the request starts may run a modal loop,
    // and the later start waits for it.
    socket->write(m_ending ? kEnding : kTaken);
    socket->disconnectFromServer();
    if (m_ending)
        return;
    if (end < 0 || end > kMaxMessageBytes) {
        drop("longer than 4096 bytes");
        return;
    }
    if (const std::optional<QString> path = acceptMessage(buffer.left(end)))
        emit requested(*path);
}

void LVSingleInstance::stopTaking()
{
    if (m_ending || !m_server)
        return;
    m_ending = true;
    // Connections not read yet are answered "ending" when read; the rest
    // are refused, or reset with the process.
    m_server->close();
    COVObject::LogMessage(OV_LOG_INFO, "Vozudodiv:the run ends; later starts wait for it");
}

bool LVSingleInstance::forward(const QString& message, int answerWaitMs) const
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(3000))
        return false;
    socket.write(message.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(3000))
        return false;
    // An instance ending closes the connection without taking the message
    // (or says "ending"): this start then waits for its lock.
    QByteArray answer;
    QDeadlineTimer deadline(answerWaitMs);
    while (!answer.contains('\n') && socket.state() == QLocalSocket::ConnectedState) {
        if (!socket.waitForReadyRead(int(std::max<qint64>(0, deadline.remainingTime()))) &&
            socket.state() == QLocalSocket::ConnectedState && deadline.hasExpired())
            return true;
        answer += socket.readAll();
    }
    answer += socket.readAll();
    return answer.startsWith(kTaken);
}

QString LVSingleInstance::messageForArguments(const QStringList& arguments)
{
    const QString document = Lumi_VistaAppDelegate::firstLaunchDocument(arguments);
    return document.isEmpty() ? QString::fromLatin1(kActivate) : document;
}

std::optional<QString> LVSingleInstance::acceptMessage(const QByteArray& line)
{
    if (line.size() > kMaxMessageBytes) {
        drop("longer than 4096 bytes");
        return std::nullopt;
    }
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decode(line);
    if (decode.hasError()) {
        drop("not UTF-8");
        return std::nullopt;
    }
    if (text == QLatin1String(kActivate))
        return QString(QLatin1String(""));
    const QFileInfo info(text);
    if (!QDir::isAbsolutePath(text)) {
        drop("not an absolute path");
        return std::nullopt;
    }
    if (info.suffix().compare(QStringLiteral("lvk"), Qt::CaseInsensitive) != 0) {
        drop("not a project document");
        return std::nullopt;
    }
    if (!info.isFile()) {
        drop("not an existing file");
        return std::nullopt;
    }
    return info.absoluteFilePath();
}
