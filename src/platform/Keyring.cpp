// SPDX-License-Identifier: MIT
#include "platform/Keyring.h"

#include <QEventLoop>
#include <QTimer>

#include <optional>

#include <qt6keychain/keychain.h>

namespace {

// Starts the job and waits for it; the error it finished with, or nothing after the timeout.
// The job deletes itself when it finishes, so one that answers after the timeout still finds
// itself alive; onFinished runs only while this call waits. Clicks and keys wait meanwhile, as
// they would for a blocking call.
template <class TJob, class TOnFinished>
std::optional<QKeychain::Error> RunJob(TJob *job, std::chrono::milliseconds timeout,
                                       TOnFinished onFinished)
{
    QEventLoop loop;
    std::optional<QKeychain::Error> error;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *) {
        error = job->error();
        onFinished(*job);
        loop.quit();
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    job->start();
    if (!error)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return error;
}

} // namespace

CKeyring::CKeyring(const QString &service, std::chrono::milliseconds timeout)
    : m_strService(service), m_timeout(timeout)
{
}

CKeyring::Answer CKeyring::Read(const QString &key, QString &value) const
{
    auto *job = new QKeychain::ReadPasswordJob(m_strService);
    job->setKey(key);
    QString found;
    const std::optional<QKeychain::Error> error =
        RunJob(job, m_timeout, [&](QKeychain::ReadPasswordJob &done) { found = done.textData(); });
    if (error == QKeychain::NoError) {
        value = found;
        return Answer::Found;
    }
    return error == QKeychain::EntryNotFound ? Answer::NotFound : Answer::Unavailable;
}

bool CKeyring::Write(const QString &key, const QString &value) const
{
    auto *job = new QKeychain::WritePasswordJob(m_strService);
    job->setKey(key);
    job->setTextData(value);
    return RunJob(job, m_timeout, [](QKeychain::Job &) {}) == QKeychain::NoError;
}

CKeyring::Answer CKeyring::Remove(const QString &key) const
{
    QString value;
    const Answer found = Read(key, value);
    if (found != Answer::Found)
        return found;
    auto *job = new QKeychain::DeletePasswordJob(m_strService);
    job->setKey(key);
    const std::optional<QKeychain::Error> error = RunJob(job, m_timeout, [](QKeychain::Job &) {});
    return error == QKeychain::NoError ? Answer::Found : Answer::Unavailable;
}
