// SPDX-License-Identifier: MIT
#include <QProcess>
#include <QProcessEnvironment>

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The real program with its arguments and no display at all: whatever it prints must come before
// anything asks for one.
TEST(CommandLineTest, AnswersWithoutADisplay)
{
    // inOutput holds fragments that must each occur somewhere in the output; the text around them
    // is free to change.
    struct Case
    {
        const char *name;
        QStringList arguments;
        int exitCode;
        QStringList inOutput;
    } cases[] = {
        { "version", { "--version" }, 0, { "corvane " CORVANE_VERSION "\n" } },
        { "help lists every option", { "--help" }, 0,
          { "Usage: ", "corvane [options]", "--help", "--version", "--verbose", "--start" } },
        { "help with a normal run's option", { "--verbose", "-h" }, 0, { "--verbose" } },
        { "an unknown option", { "--bogus" }, 1, { "Unknown option 'bogus'", "--help" } },
    };
    // The rest of the environment is kept, since the program may need it to start. QT_QPA_PLATFORM
    // goes too: a value such as offscreen would let the program pass even if it asked for a
    // display too early.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        environment.remove(QString::fromLatin1(name));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(CORVANE_EXECUTABLE), c.arguments);
        // Ends the test if the program hangs or does not start, since its exit code and output
        // would then mean nothing.
        ASSERT_TRUE(program.waitForFinished(20000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), c.exitCode);
        // Both streams are joined, so a case need not say which one carries its text.
        const QString output = QString::fromLocal8Bit(program.readAllStandardOutput() +
                                                      program.readAllStandardError());
        for (const QString &expected : c.inOutput)
            EXPECT_TRUE(output.contains(expected)) << output.toStdString();
    }
}

} // namespace
