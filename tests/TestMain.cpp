#include "account/OAuth.h"
#include "ScopedConfigHome.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Dialogs and images need a GUI application; tests run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Sealing keys made by any test stay in a folder of this run, never the user's own.
    ScopedConfigHome configHome;
    QApplication app(argc, argv);
    InitOAuthLibrary();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
