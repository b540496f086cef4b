// SPDX-License-Identifier: MIT
#include "settings/Settings.h"

#include <QDir>
#include <QTemporaryDir>

#include "QtPrinters.h"
#include "ScopedConfigHome.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/types.h>

// The unit test program is linked with --wrap for these calls (tests/CMakeLists.txt): the
// libraries' own calls come here first, so a test can make one of them fail as a full disk or a
// failing device would.
extern "C" {
ssize_t __real_write(int fd, const void *data, size_t size);
int __real_fsync(int fd);
int __real_rename(const char *from, const char *to);
}

namespace {

enum class Call
{
    Write,
    Fsync,
    Rename,
};

// The nth call of one kind made by the thread that set the plan fails with error.
struct CFaultPlan
{
    Call m_call;
    int m_nRemaining;
    int m_nError;
    bool m_bFired = false;
};

thread_local CFaultPlan *t_pFaultPlan = nullptr;

bool FailsNow(Call call)
{
    CFaultPlan *plan = t_pFaultPlan;
    if (plan == nullptr || plan->m_call != call || plan->m_bFired || --plan->m_nRemaining > 0)
        return false;
    plan->m_bFired = true;
    errno = plan->m_nError;
    return true;
}

} // namespace

extern "C" {
ssize_t __wrap_write(int fd, const void *data, size_t size)
{
    return FailsNow(Call::Write) ? -1 : __real_write(fd, data, size);
}

int __wrap_fsync(int fd)
{
    return FailsNow(Call::Fsync) ? -1 : __real_fsync(fd);
}

int __wrap_rename(const char *from, const char *to)
{
    return FailsNow(Call::Rename) ? -1 : __real_rename(from, to);
}
}

namespace {

// Everything a save stores, as a load gives it back.
struct CStoredSet
{
    QString token, secret, screenName;
    bool home = true, mention = false;
    QStringList listIds;
    int vertPos = 50;
    QString keywordColors;
    bool operator==(const CStoredSet &) const = default;

    static CStoredSet Load(const QString &path)
    {
        const CSettings settings(path);
        return { settings.GetOAuthToken(), settings.GetOAuthTokenSecret(), settings.GetScreenName(),
            settings.GetTimelines().m_bHome, settings.GetTimelines().m_bMention,
            settings.GetTimelines().m_listIds, settings.GetVertPos(),
            settings.GetKeywordColorsText() };
    }
    void ApplyTo(CSettings &settings) const
    {
        settings.SetOAuthToken(token);
        settings.SetOAuthTokenSecret(secret);
        settings.SetScreenName(screenName);
        settings.SetTimelines({ home, mention, listIds });
        settings.SetVertPos(vertPos);
        settings.SetKeywordColorsText(keywordColors);
    }
    friend void PrintTo(const CStoredSet &set, std::ostream *out)
    {
        *out << "the set of " << set.screenName.toStdString();
    }
};

TEST(SettingsSaveFaultTest, FailedSaveLeavesTheOldSetWhole)
{
    ScopedConfigHome home;
    QTemporaryDir temp;
    const QString path = temp.path() + "/Setting.ini";
    const CStoredSet oldSet { "old-token", "old-secret", "alice", true, false, { "11" }, 10,
                              "a=#ff0000" };
    const CStoredSet newSet { "new-token", "new-secret", "bob", false, true, { "22", "33" }, 90,
                              "b=#00ff00\r\nc=#0000ff" };
    const struct
    {
        const char *name;
        Call call;
        int error;
    } cases[] = {
        { "write", Call::Write, ENOSPC },
        { "fsync", Call::Fsync, EIO },
        { "rename", Call::Rename, EIO },
    };
    for (const auto &c : cases) {
        // Each call of the save fails in turn, until the save makes no more of them.
        for (int nth = 1;; ++nth) {
            SCOPED_TRACE(std::string(c.name) + " #" + std::to_string(nth));
            ASSERT_LE(nth, 20) << "the save never got past its calls";
            {
                CSettings settings(path);
                oldSet.ApplyTo(settings);
                ASSERT_EQ(settings.Serialize(true), CSettings::SaveResult::Saved);
            }
            CSettings settings(path);
            newSet.ApplyTo(settings);
            CFaultPlan plan { c.call, nth, c.error };
            t_pFaultPlan = &plan;
            const CSettings::SaveResult result = settings.Serialize(true);
            t_pFaultPlan = nullptr;

            const CStoredSet stored = CStoredSet::Load(path);
            EXPECT_TRUE(stored == oldSet || stored == newSet)
                << "the file mixes both sets; its name is " << stored.screenName.toStdString();
            EXPECT_EQ(result == CSettings::SaveResult::Saved, stored == newSet);
            EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden),
                      QStringList { "Setting.ini" });
            if (!plan.m_bFired) {
                EXPECT_EQ(stored, newSet);
                break;
            }
        }
    }
}

} // namespace
