// SPDX-License-Identifier: MIT
#include "account/LoopbackRedirect.h"

#include "platform/Texts.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace {

const QString Path = QStringLiteral("/callback");

QByteArray Page(int status, const char *reason, const QString &text)
{
    const QByteArray body = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                            "<title>Corvane</title></head>\n<body><p>"
        + text.toHtmlEscaped().toUtf8() + "</p></body></html>\n";
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
        + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
        + QByteArray::number(body.size())
        + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

CLoopbackRedirect::CLoopbackRedirect(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &CLoopbackRedirect::OnNewConnection);
}

CLoopbackRedirect::~CLoopbackRedirect() = default;

bool CLoopbackRedirect::Listen()
{
    // The loopback address only: nothing on the network may hand the program a code.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

void CLoopbackRedirect::Close()
{
    m_server.close();
}

QString CLoopbackRedirect::RedirectUri() const
{
    if (!m_server.isListening())
        return {};
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()) + Path;
}

void CLoopbackRedirect::OnNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Browsers open spare connections that may never send: each is read on its own.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(ReadTimeoutMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        // Bytes may have come with the connection already.
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket);
    }
}

void CLoopbackRedirect::OnReadyRead(QTcpSocket *socket)
{
    const QByteArray received = socket->peek(MaxRequestBytes + 1);
    const bool complete = received.contains("\r\n\r\n") || received.contains("\n\n");
    if (!complete && received.size() <= MaxRequestBytes)
        return;
    // One answer per connection, whatever else the browser sends on it.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    // Once answered, nothing more is taken: a second tab or a reload meets a closed port.
    const bool taken = complete && !m_bAnswered && Take(socket->readAll());
    if (!taken) {
        socket->write(Page(400, "Bad Request", LoadText(TextId::RedirectRefusedPage)));
    } else {
        socket->write(Page(200, "OK",
            LoadText(m_strError.isEmpty() ? TextId::RedirectDonePage
                                          : TextId::RedirectDeniedPage)));
    }
    // Into the system's buffers now: the program may go on without an event loop for a while,
    // or end this object, before the browser has read its page.
    socket->flush();
    socket->disconnectFromHost();
    if (taken) {
        Close();
        emit Answered();
    }
}

bool CLoopbackRedirect::Take(const QByteArray &request)
{
    if (m_strState.isEmpty())
        return false;
    const QList<QByteArray> requestLine = request.left(request.indexOf('\n')).trimmed().split(' ');
    if (requestLine.size() != 3 || requestLine.at(0) != "GET")
        return false;
    const QByteArray &target = requestLine.at(1);
    const qsizetype queryStart = target.indexOf('?');
    if (queryStart < 0 || target.left(queryStart) != Path.toLatin1())
        return false;
    // The server writes the values as a form does: '+' stands for a space.
    QByteArray rawQuery = target.mid(queryStart + 1);
    rawQuery.replace('+', "%20");
    const QUrlQuery query(QString::fromLatin1(rawQuery));
    const auto value = [&query](const char *name) {
        return query.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
    };
    if (value("state") != m_strState)
        return false;
    const QString code = value("code");
    QString error = value("error");
    if (code.isEmpty() && error.isEmpty())
        return false;
    if (code.isEmpty()) {
        const QString description = value("error_description");
        if (!description.isEmpty() && description != error)
            error += QStringLiteral(": ") + description;
    }
    m_bAnswered = true;
    m_strCode = code;
    m_strError = code.isEmpty() ? error : QString();
    return true;
}
