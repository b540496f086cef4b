// SPDX-License-Identifier: MIT
#include "app/Application.h"
#include "platform/VersionInfo.h"
#include "ui/CorvaneDlg.h"

#include <QApplication>

#include <optional>

// Only the executable carries its version strings; the version reader finds them in its file.
// CORVANE_VERSION is the project's version in CMake.
__attribute__((section(CORVANE_VERSION_SECTION), used)) static const char VersionStrings[] =
    "\\VarFileInfo\\Translation\0" "041103a4\0"
    "\\StringFileInfo\\041103a4\\FileDescription\0" "Corvane\0"
    "\\StringFileInfo\\041103a4\\FileVersion\0" CORVANE_VERSION "\0"
    "\\StringFileInfo\\041103a4\\InternalName\0" "corvane\0"
    "\\StringFileInfo\\041103a4\\OriginalFileName\0" "corvane\0"
    "\\StringFileInfo\\041103a4\\ProductName\0" "Corvane\0"
    "\\StringFileInfo\\041103a4\\ProductVersion\0" CORVANE_VERSION "\0";

int main(int argc, char **argv)
{
    CCorvaneApp::CCommandLine commandLine;
    if (const std::optional<int> status = CCorvaneApp::BeforeApplication(argc, argv, commandLine))
        return *status;
    QApplication application(argc, argv);
    CCorvaneDlg host;
    return CCorvaneApp(commandLine).Run(host);
}
