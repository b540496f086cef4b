// SPDX-License-Identifier: MIT
#include "DialogTest.h"
#include "settings/AppConfig.h"
#include "settings/AppConfigStore.h"
#include "ui/ServerDlg.h"
#include "ui/resource.h"
#include "X11Tools.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

using namespace DialogTest;

namespace {

// Keys typed on the X server reach the server settings' fields by their accelerators, as a user
// (or a test of the whole program) signs in to Bluesky from the keyboard alone.
TEST(ServerDlgKeysX11Test, EachBlueskyFieldIsReachedByItsAccelerator)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CAppConfig mastodon;
    ASSERT_TRUE(
        mastodon.Assign("https://example.social", "", "id", "secret", CAppConfig::KindMastodon));
    CAppConfigStore configs(mastodon);
    CServerDlg dlg(configs, dir.filePath(QStringLiteral("corvane.conf")));
    dlg.show();
    ASSERT_TRUE(WaitUntil([&] { return dlg.windowHandle() && dlg.windowHandle()->isExposed(); }));
    ASSERT_TRUE(XdoTool({ "windowactivate", "--sync", QString::number(dlg.winId()) }));
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == &dlg; }));

    const struct
    {
        const char *keys;
        const char *typed;
        int field;
    } steps[] = {
        { "alt+h", "@alice.example.com", IDC_HANDLE },
        { "alt+p", "abcd-efgh-ijkl-mnop", IDC_APP_PASSWORD },
        { "alt+e", "http://127.0.0.1:1", IDC_ENTRYWAY },
    };
    // The fields open with the check box.
    ASSERT_TRUE(XdoTool({ "key", "alt+b" }));
    ASSERT_TRUE(WaitUntil([&] { return Control<QCheckBox>(&dlg, IDC_BLUESKY)->isChecked(); }));
    for (const auto &step : steps) {
        SCOPED_TRACE(step.keys);
        QLineEdit *field = Control<QLineEdit>(&dlg, step.field);
        ASSERT_TRUE(XdoTool({ "key", step.keys }));
        ASSERT_TRUE(WaitUntil([&] { return field->hasFocus(); }));
        ASSERT_TRUE(XdoTool({ "key", "ctrl+a", "BackSpace" }));
        ASSERT_TRUE(XdoTool({ "type", step.typed }));
        EXPECT_TRUE(WaitUntil([&] { return field->text() == QLatin1String(step.typed); }))
            << field->text().toStdString();
    }
    EXPECT_EQ(Control<QLineEdit>(&dlg, IDC_SERVER_ADDRESS)->text(),
        QStringLiteral("https://example.social"));
    EXPECT_TRUE(dlg.isVisible());
}

} // namespace
