// SPDX-License-Identifier: MIT
#include "DialogTest.h"
#include "ScopedConfigHome.h"
#include "app/Controller.h"
#include "settings/Settings.h"
#include "ui/LoginDlg.h"
#include "ui/resource.h"
#include "X11Tools.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <memory>

using namespace DialogTest;

namespace {

bool Click(QPoint at, int button)
{
    return XdoTool({ "mousemove", QString::number(at.x()), QString::number(at.y()), "click",
        QString::number(button) });
}

// trayer, a tray host for the session's icons, on the screen's top edge for as long as this
// lives.
class CTrayHost
{
public:
    CTrayHost()
    {
        m_process.start("trayer",
            { "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "32",
                "--SetDockType", "true", "--expand", "false", "--transparent", "false" });
    }
    ~CTrayHost()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    // Where the host holds the icon of the program named instance (its WM_CLASS), as its
    // panel's window tree lists it; empty while it holds none.
    static QRect Icon(const QString &instance)
    {
        const QString tree = RunTool("xwininfo", { "-tree", "-name", "panel" });
        // 0x800006 "name": ("instance" "Class")  22x30+0+0  +1343+1
        const QRegularExpression line(
            "\\(\"([^\"]*)\" "
            "\"[^\"]*\"\\)\\s+(\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)");
        for (const QRegularExpressionMatch &match : line.globalMatch(tree)) {
            if (match.captured(1) == instance)
                return QRect(match.captured(4).toInt(), match.captured(5).toInt(),
                    match.captured(2).toInt(), match.captured(3).toInt());
        }
        return {};
    }

private:
    QProcess m_process;
};

class TrayX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *name :
            { "CORVANE_API_BASE", "CORVANE_CONSUMER_KEY", "CORVANE_CONSUMER_SECRET" })
            qunsetenv(name);
        ASSERT_TRUE(WaitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000))
            << "trayer did not take the tray";
        m_pDlg = std::make_unique<CLoginDlg>(m_controller);
        m_pDlg->show();
        // The panel moves as it grows by the icon: the icon's place counts once it stays.
        const QString instance = QCoreApplication::applicationName();
        QRect icon;
        ASSERT_TRUE(WaitUntil(
            [&] {
                const QRect before = icon;
                icon = CTrayHost::Icon(instance);
                WaitWhileNothingHappens(200);
                return !icon.isEmpty() && icon == before;
            },
            10000))
            << "the icon did not reach the tray";
        m_ptIcon = icon.center();
    }

    void TearDown() override
    {
        if (m_pDlg != nullptr)
            m_pDlg->reject();
    }

    bool Minimise()
    {
        // The window manager minimises only a window it manages, which it marks so.
        const QString window = QString::number(m_pDlg->winId());
        if (!WaitUntil(
                [&] { return RunTool("xprop", { "-id", window, "WM_STATE" }).contains("Normal"); },
                5000))
            return false;
        // A request that reaches the window manager while it still takes the window back after
        // a restore is dropped: ask again.
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (XdoTool({ "windowminimize", window })
                && WaitUntil([&] { return !m_pDlg->isVisible(); }, 2000))
                return true;
        }
        return false;
    }

    // Opens the icon's menu with the right button and clicks the item with id in it.
    bool ChooseFromMenu(int id)
    {
        QMenu *menu = m_pDlg->GetTrayIcon()->contextMenu();
        if (!Click(m_ptIcon, 3) || !WaitUntil([&] { return menu->isVisible(); }, 5000))
            return false;
        // Let the menu take its place on the screen before it is clicked.
        WaitWhileNothingHappens(200);
        QAction *item = menu->findChild<QAction *>(CDialogLayout::ObjectName(id));
        const QPoint at = menu->mapToGlobal(menu->actionGeometry(item).center());
        return Click(at, 1) && WaitUntil([&] { return !menu->isVisible(); }, 5000);
    }

    ScopedConfigHome m_configHome;
    CController m_controller { CSettings::GetInstance() };
    // Started before the window, as a desktop session starts its panel first.
    CTrayHost m_trayHost;
    std::unique_ptr<CLoginDlg> m_pDlg;
    QPoint m_ptIcon;
};

} // namespace

TEST_F(TrayX11Test, MinimisedWindowComesBackByAClickOnTheIconOrShow)
{
    ASSERT_TRUE(Minimise()) << "minimising did not hide the window";
    ASSERT_TRUE(Click(m_ptIcon, 1));
    EXPECT_TRUE(WaitUntil([&] { return m_pDlg->isVisible() && !m_pDlg->isMinimized(); }, 5000))
        << "a click on the icon did not bring the window back";

    ASSERT_TRUE(Minimise());
    ASSERT_TRUE(ChooseFromMenu(ID_TRAY_SHOW));
    EXPECT_TRUE(WaitUntil([&] { return m_pDlg->isVisible() && !m_pDlg->isMinimized(); }, 5000))
        << "Show did not bring the window back";
}

TEST_F(TrayX11Test, MenuPausesAndHidesTheBandAndTheTooltipSaysSo)
{
    ASSERT_TRUE(Minimise());
    ASSERT_TRUE(ChooseFromMenu(ID_TRAY_PAUSE_BAND));
    EXPECT_TRUE(m_controller.IsBandPaused());
    EXPECT_TRUE(m_pDlg->GetTrayIcon()->toolTip().contains(CController::DescribeBand(true, false)));

    const WId band = m_pDlg->GetMessageDlg().winId();
    ASSERT_TRUE(ChooseFromMenu(ID_TRAY_HIDE_BAND));
    EXPECT_TRUE(m_controller.IsBandHidden());
    EXPECT_TRUE(WaitUntil(
        [&] {
            return !RunTool("xwininfo", { "-id", QString::number(band) }).contains("IsViewable");
        },
        5000))
        << "the band is still on the screen";
    EXPECT_TRUE(m_pDlg->GetTrayIcon()->toolTip().contains(CController::DescribeBand(true, true)));

    ASSERT_TRUE(ChooseFromMenu(ID_TRAY_PAUSE_BAND));
    ASSERT_TRUE(ChooseFromMenu(ID_TRAY_HIDE_BAND));
    EXPECT_FALSE(m_controller.IsBandPaused());
    EXPECT_FALSE(m_controller.IsBandHidden());
    EXPECT_TRUE(WaitUntil(
        [&] {
            return RunTool("xwininfo", { "-id", QString::number(band) }).contains("IsViewable");
        },
        5000));
    // The window stayed in the tray all along.
    EXPECT_FALSE(m_pDlg->isVisible());
}
