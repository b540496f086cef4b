// SPDX-License-Identifier: MIT
#include "platform/Translations.h"
#include "ScopedConfigHome.h"
#include "service/twitter/OAuth.h"
#include "settings/Settings.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Dialogs and images need a GUI application; tests run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Sealing keys made by any test stay in a folder of this run, never the user's own.
    ScopedConfigHome configHome;
    // The program's settings object keeps its file there too, never beside the test program.
    CSettings::SetInstancePath(configHome.Path() + QStringLiteral("/Setting.ini"));
    // The user's own keyring stays out of reach: a test gets the private session bus its
    // launcher made, or none.
    if (qEnvironmentVariableIsEmpty("CORVANE_TEST_PRIVATE_BUS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvane-test-bus");
    // The tests read the texts as a Japanese user sees them, through the program's own choice
    // of translation; the English tests install theirs on top.
    qputenv("LANGUAGE", "ja");
    QApplication app(argc, argv);
    const CTranslations translations(QLocale::system());
    InitOAuthLibrary();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
