// SPDX-License-Identifier: MIT
#include "platform/SingleInstance.h"

#include "platform/Helpers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QByteArray ShowRequest = QByteArrayLiteral("show\n");
const QByteArray ShownAnswer = QByteArrayLiteral("shown\n");
// The running program may be between taking the lock and listening, or busy for a moment.
constexpr int ConnectTryMs = 5000;
constexpr int AnswerWaitMs = 5000;

} // namespace

CSingleInstance::CSingleInstance(const QString &folder)
    : m_strSocketPath(folder + QStringLiteral("/instance.socket"))
{
    if (!MakePrivateFolder(folder))
        return;
    const QByteArray lockPath = QFile::encodeName(folder + QStringLiteral("/instance.lock"));
    m_nLockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_nLockFd < 0)
        return;
    // The lock goes with the process, however it ends, so a crash leaves nothing to clean up.
    if (::flock(m_nLockFd, LOCK_EX | LOCK_NB) != 0) {
        m_bFirst = errno != EWOULDBLOCK;
        return;
    }
    // Holding the lock, any socket file left there belongs to a run that has ended.
    QLocalServer::removeServer(m_strSocketPath);
    m_pServer = std::make_unique<QLocalServer>();
    m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_pServer.get(), &QLocalServer::newConnection, this, &CSingleInstance::OnConnection);
    m_pServer->listen(m_strSocketPath);
}

CSingleInstance::~CSingleInstance()
{
    m_pServer.reset();
    if (m_nLockFd >= 0)
        ::close(m_nLockFd);
}

void CSingleInstance::OnConnection()
{
    while (QLocalSocket *socket = m_pServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Any program of the user may connect: what it sends is not kept without end.
        socket->setReadBufferSize(MaxRequestBytes);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() >= MaxRequestBytes)
                    socket->abort();
                return;
            }
            if (socket->readLine() == ShowRequest) {
                emit ShowRequested();
                socket->write(ShownAnswer);
            }
            socket->disconnectFromServer();
        });
    }
}

bool CSingleInstance::ShowRunning() const
{
    QLocalSocket socket;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        socket.connectToServer(m_strSocketPath);
        if (socket.waitForConnected(ConnectTryMs))
            break;
        if (waited.elapsed() >= ConnectTryMs)
            return false;
        QThread::msleep(100);
    }
    socket.write(ShowRequest);
    if (!socket.waitForBytesWritten(AnswerWaitMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(AnswerWaitMs))
            return false;
    }
    return socket.readLine() == ShownAnswer;
}
