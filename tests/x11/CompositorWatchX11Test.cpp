// SPDX-License-Identifier: MIT
#include "platform/CompositorWatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <X11/Xlib.h>

namespace {

// Runs without a compositing manager (see tests/CMakeLists.txt): the test's own connection takes
// the compositor's selection and lets it go in each of the ways a compositor can.
TEST(CompositorWatchNoCompositorX11Test, FollowsTheOwnerOfTheCompositorsSelection)
{
    // The X server leaves a selection without an owner in each of these three ways, and the watch
    // must report all of them alike.
    const struct
    {
        const char *name;
        // Ends the ownership; true when it closed the connection.
        std::function<bool(Display *, Atom, Window)> letGo;
    } cases[] = {
        { "released",
            [](Display *display, Atom selection, Window) {
                // Naming None as the owner gives the selection up while the window lives on.
                XSetSelectionOwner(display, selection, None, CurrentTime);
                return false;
            } },
        { "owner window destroyed",
            [](Display *display, Atom, Window owner) {
                XDestroyWindow(display, owner);
                return false;
            } },
        { "owner's connection closed",
            [](Display *display, Atom, Window) {
                // The server destroys the client's windows with its connection. The display
                // pointer is invalid from here on, so the caller must neither sync nor close it.
                XCloseDisplay(display);
                return true;
            } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new watch for each row. It must start with no compositor, so the row before has to
        // have left the selection free.
        CCompositorWatch watch;
        EXPECT_FALSE(watch.IsCompositing());
        std::vector<bool> seen;
        QObject::connect(&watch, &CCompositorWatch::CompositingChanged,
            [&](bool compositing) { seen.push_back(compositing); });
        // Gives up after five seconds. The count must match exactly, so a change signalled twice
        // fails as well as one that never came.
        auto waitForChanges = [&](std::size_t count) {
            QElapsedTimer timer;
            timer.start();
            while (seen.size() < count && timer.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            return seen.size() == count;
        };

        Display *display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        // The selection is named after the screen number: on screen 0 it is _NET_WM_CM_S0.
        const Atom selection = XInternAtom(
            display, ("_NET_WM_CM_S" + std::to_string(DefaultScreen(display))).c_str(), False);
        // Never mapped; it exists only to own the selection.
        const Window owner
            = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(display, selection, owner, CurrentTime);
        // Xlib buffers requests, so without this the server might not hear of the new owner while
        // the test waits.
        XSync(display, False);
        ASSERT_TRUE(waitForChanges(1)) << "the selection's new owner went unnoticed";
        EXPECT_TRUE(seen.back());
        EXPECT_TRUE(watch.IsCompositing());
        // A watch that starts while the selection is owned sees it at once.
        EXPECT_TRUE(CCompositorWatch().IsCompositing());

        const bool closed = c.letGo(display, selection, owner);
        if (!closed)
            XSync(display, False);
        // Two changes in all: one for the owner's arrival and one for its going.
        EXPECT_TRUE(waitForChanges(2)) << "the owner's going went unnoticed";
        EXPECT_FALSE(watch.IsCompositing());
        if (!closed)
            XCloseDisplay(display);
    }
}

} // namespace
