// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// One running program per user. The first start holds a lock in a private folder and listens on
// a local socket beside it; a later start finds the lock taken and asks the running program, over
// that socket, to show itself.
class CSingleInstance : public QObject
{
    Q_OBJECT

public:
    // A peer that sends more than this without ending its line is dropped.
    static constexpr qint64 MaxRequestBytes = 4096;

    // folder: the user's runtime folder of the program; made (0700) when missing.
    explicit CSingleInstance(const QString &folder);
    ~CSingleInstance() override;

    // True when this process is the one that runs: it holds the lock and listens. Also true when
    // the folder cannot be used: the program then runs alone rather than not at all.
    bool IsFirst() const { return m_bFirst; }
    // From a later start: asks the running program to show itself; true once it has answered.
    bool ShowRunning() const;

signals:
    // A later start asked to be shown the running program.
    void ShowRequested();

private:
    void OnConnection();

    QString m_strSocketPath;
    int m_nLockFd = -1;
    bool m_bFirst = true;
    std::unique_ptr<QLocalServer> m_pServer;
};
