// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// Where the browser brings the authorization code back by itself: a small HTTP server on the
// loopback address of this machine, on a free port (RFC 8252). It takes one GET of its path that
// carries the state it expects, answers the browser with a short page and stops listening.
// Anything else is refused with 400 and it keeps waiting. Lives on the thread whose event loop
// runs while the user is in the browser.
class CLoopbackRedirect : public QObject
{
    Q_OBJECT

public:
    // A request larger than this, or not complete within ReadTimeoutMs, is dropped.
    static constexpr qint64 MaxRequestBytes = 16 * 1024;
    static constexpr int ReadTimeoutMs = 10000;

    explicit CLoopbackRedirect(QObject *parent = nullptr);
    ~CLoopbackRedirect() override;

    // Starts listening on 127.0.0.1 with a port the system picks; false when it cannot.
    bool Listen();
    // Stops listening; a page already being answered still reaches the browser.
    void Close();
    bool IsListening() const { return m_server.isListening(); }
    // "http://127.0.0.1:PORT/callback"; empty when not listening.
    QString RedirectUri() const;
    // Only a redirect that carries state is taken; none is taken before it is set.
    void Expect(const QString &state) { m_strState = state; }

    // Whether the browser came back, with a code or with the server's refusal.
    bool HasAnswer() const { return m_bAnswered; }
    QString Code() const { return m_strCode; }
    // The server's "error" and "error_description"; empty when it sent a code.
    QString Error() const { return m_strError; }

signals:
    // The browser came back: HasAnswer() is true from now on and nothing more is listened to.
    void Answered();

private:
    void OnNewConnection();
    void OnReadyRead(QTcpSocket *socket);
    // Reads a whole request; false when it has to be refused.
    bool Take(const QByteArray &request);

    QTcpServer m_server;
    QString m_strState;
    bool m_bAnswered = false;
    QString m_strCode;
    QString m_strError;
};
