// SPDX-License-Identifier: MIT
#include "DialogTest.h"
#include "integration/ApiSim.h"
#include "integration/PollerAccess.h"
#include "integration/SimConfig.h"
#include "service/Icons.h"
#include "service/RecentPosts.h"
#include "display/SpriteBuilder.h"
#include "ui/RecentDlg.h"
#include "ui/SettingDlg.h"
#include "ui/resource.h"
#include "X11Tools.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QListWidget>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

using namespace DialogTest;

namespace {

// The browser stand-in: an xdg-open first on PATH that writes what it was asked to open.
class BrowserStandIn
{
public:
    BrowserStandIn()
    {
        QFile script(m_dir.filePath(QStringLiteral("xdg-open")));
        if (!script.open(QIODevice::WriteOnly))
            return;
        // Each opening appends its own line, so a status opened twice would leave two lines and
        // fail a comparison with one address.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + OpenedPath().toUtf8() + "\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Putting the directory first lets a lookup of xdg-open by name find this script before an
        // installed one, while the rest of PATH stays reachable. Processes started from here on
        // inherit the change.
        qputenv("PATH", m_dir.path().toUtf8() + ':' + qgetenv("PATH"));
    }

    QString OpenedPath() const { return m_dir.filePath(QStringLiteral("opened")); }

    // A missing file reads as empty, so a caller can poll this until the script has run. Trimming
    // drops the newline that printf adds after the address.
    QString Opened() const
    {
        QFile file(OpenedPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed()
                                              : QString();
    }

private:
    QTemporaryDir m_dir;
};

// A post from the simulator, fetched by the poller, opened from the recent posts with the
// keyboard alone: the browser gets the status's page, and Ctrl+C copies its text.
TEST(RecentDlgX11Test, APolledPostOpensInTheBrowserAndCopies)
{
    const struct
    {
        const char *name;
        ApiSim::Flavour flavour;
        // Picks the service that the poller makes and ends the post's text. GNU social shares
        // "twitter" with the original service, so those two cases differ only in the simulator's
        // flavour and the expected page.
        const char *kind;
        // The page the browser should get, from the simulator and the new status's id.
        std::function<QString(const ApiSim &, const QString &)> page;
    } cases[] = {
        { "the original service: the status page of the sender's name", ApiSim::Flavour::Twitter,
          "twitter",
          [](const ApiSim &sim, const QString &id) {
              return sim.ApiBase() + u"/hanako_y/status/"_qs + id;
          } },
        { "GNU social: the notice's page", ApiSim::Flavour::GnuSocial, "twitter",
          [](const ApiSim &sim, const QString &id) {
              return sim.BaseUrl() + u"/notice/"_qs + id;
          } },
        { "Mastodon: the status's url", ApiSim::Flavour::Mastodon, "mastodon",
          [](const ApiSim &sim, const QString &id) {
              return sim.BaseUrl() + u"/@hanako_y/"_qs + id;
          } },
    };
    const BrowserStandIn browser;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ApiSim sim(c.flavour);
        ASSERT_TRUE(sim.IsRunning()) << sim.Output().toStdString();
        ConfigureFor(sim);
        ASSERT_TRUE(sim.ClearStatuses());
        {
            // The lock lasts for this block only and is released before the poller is built and
            // run.
            CSettings &settings = CSettings::GetInstance();
            std::lock_guard guard(settings);
            settings.SetTimelines({ true, false, {} });
            SignInToDemoAccount(sim);
        }
        const QString text = u"月が綺麗ですね "_qs + QLatin1String(c.kind);
        const QString id = sim.AddStatus(u"home"_qs, text);
        ASSERT_FALSE(id.isEmpty());
        // The factory holds its own std::string of the kind and makes that service whatever
        // configuration and account it is handed.
        CPoller poller(CAppConfigStore::GetInstance(),
                       std::make_shared<CIcons>(CSpriteBuilder::IconWidth),
                       [kind = std::string(c.kind)](const CAppConfig &config,
                                                    const CAccount &account) {
                           return Services::MakeKind(kind, config, account);
                       });
        poller.Poll();
        DrainTexts();

        CRecentDlg dlg(CRecentPosts::GetInstance());
        dlg.show();
        ASSERT_TRUE(
            WaitUntil([&] { return dlg.windowHandle() && dlg.windowHandle()->isExposed(); }));
        ASSERT_TRUE(XdoTool({ "windowactivate", "--sync", QString::number(dlg.winId()) }));
        // xdotool's keys go to the window that has the focus, so Qt must see the dialog as active
        // before the first one is sent.
        ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == &dlg; }));
        // The filter box has the focus first; Tab goes to the list and selects the newest.
        auto *view = Control<QTableView>(&dlg, IDC_RECENT_LIST);
        ASSERT_TRUE(XdoTool({ "key", "Tab" }));
        ASSERT_TRUE(WaitUntil([&] { return view->hasFocus(); }));
        ASSERT_TRUE(WaitUntil([&] { return view->selectionModel()->hasSelection(); }));
        QFile::remove(browser.OpenedPath());
        ASSERT_TRUE(XdoTool({ "key", "Return" }));
        // The script runs in a process of its own, so its file can appear some time after the key
        // press.
        EXPECT_TRUE(WaitUntil([&] { return !browser.Opened().isEmpty(); }));
        EXPECT_EQ(browser.Opened(), c.page(sim, id));
        // The first two cases copy the same text, both ending in "twitter". Without clearing, the
        // GNU social case would pass on what the previous case had copied.
        QGuiApplication::clipboard()->clear();
        ASSERT_TRUE(XdoTool({ "key", "ctrl+c" }));
        EXPECT_TRUE(WaitUntil([&] { return QGuiApplication::clipboard()->text() == text; }))
            << QGuiApplication::clipboard()->text().toStdString();
        // Neither Return nor Ctrl+C may close the dialog.
        EXPECT_TRUE(dlg.isVisible());
    }
}

// A list's post shows the list's name once the settings have read the account's lists, its id
// before.
TEST(RecentDlgX11Test, AListsPostShowsTheListsName)
{
    ApiSim sim;
    ASSERT_TRUE(sim.IsRunning()) << sim.Output().toStdString();
    ConfigureFor(sim);
    ASSERT_TRUE(sim.ClearStatuses());
    const QJsonArray lists = sim.Info().value(QLatin1String("lists")).toArray();
    ASSERT_FALSE(lists.isEmpty());
    const QString listId = lists[0].toObject().value(QLatin1String("id")).toString();
    const QString listName = lists[0].toObject().value(QLatin1String("name")).toString();
    {
        CSettings &settings = CSettings::GetInstance();
        std::lock_guard guard(settings);
        settings.SetTimelines({ false, false, { listId } });
        SignInToDemoAccount(sim);
    }
    CRecentDlg dlg(CRecentPosts::GetInstance());
    // Refreshes the dialog first, so that row 0 reflects the latest poll, then reads the text
    // shown in its timeline column. An empty model gives an empty string, which matches neither
    // the id nor the name.
    const auto timelineOfNewest = [&] {
        dlg.Refresh();
        const QAbstractItemModel *model = Control<QTableView>(&dlg, IDC_RECENT_LIST)->model();
        return model->index(0, CRecentPostsModel::TimelineColumn).data().toString();
    };
    CPoller poller(CAppConfigStore::GetInstance(),
                   std::make_shared<CIcons>(CSpriteBuilder::IconWidth));
    ASSERT_FALSE(sim.AddStatus(u"list:"_qs + listId, u"before"_qs).isEmpty());
    // This poll must come before the settings dialog is shown, while only the list's id is known.
    poller.Poll();
    EXPECT_EQ(timelineOfNewest(), listId);

    {
        CSettingDlg settings;
        settings.show();
        // The list holds two rows besides the account's lists, so with one list the wait is for
        // three rows. Reaching that count shows that the lists have been read.
        ASSERT_TRUE(WaitUntil([&] { return settings.m_list->count() >= 2 + lists.size(); }));
    }
    ASSERT_FALSE(sim.AddStatus(u"list:"_qs + listId, u"after"_qs).isEmpty());
    poller.Poll();
    DrainTexts();
    EXPECT_EQ(timelineOfNewest(), listName);
}

} // namespace
