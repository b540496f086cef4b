// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

// Plays the browser that comes back to the loopback redirect: sends request as it stands to
// port on 127.0.0.1 and returns the whole answer, empty when the connection was refused. Runs
// the event loop meanwhile, so a redirect on this thread can answer.
inline QByteArray ExchangeWithLoopback(quint16 port, const QByteArray &request)
{
    QTcpSocket client;
    QByteArray answer;
    QEventLoop loop;
    QObject::connect(&client, &QTcpSocket::connected, [&] { client.write(request); });
    QObject::connect(&client, &QTcpSocket::readyRead, [&] { answer += client.readAll(); });
    QObject::connect(&client, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&client, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    // Only so that a server that never answers fails the case instead of hanging it.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    client.connectToHost(QHostAddress::LocalHost, port);
    loop.exec();
    return answer + client.readAll();
}

inline QByteArray LoopbackGet(const QByteArray &target)
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/html\r\n\r\n";
}
