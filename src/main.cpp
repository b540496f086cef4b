// SPDX-License-Identifier: MIT
#include "platform/VersionInfo.h"
#include "ui/Application.h"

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
    return CCorvaneApp::Main(argc, argv);
}
