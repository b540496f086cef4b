// SPDX-License-Identifier: MIT
#include "ui/MessageDlg.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Each row passes eDP-1 as the primary, so a wanted name that is empty, unplugged or differs in
// case falls back to it.
TEST(MessageDlgTest, BandGoesOnTheChosenScreenWhileItIsThereElseOnThePrimary)
{
    const QStringList two { "eDP-1", "HDMI-1" };
    const struct
    {
        const char *name;
        QStringList names;
        QString wanted;
        QString chosen;
    } cases[] = {
        { "no choice", two, "", "eDP-1" },
        { "the other screen", two, "HDMI-1", "HDMI-1" },
        { "the primary by name", two, "eDP-1", "eDP-1" },
        { "unplugged", two, "DP-3", "eDP-1" },
        { "names are exact", two, "hdmi-1", "eDP-1" },
        { "primary not first", { "HDMI-1", "eDP-1" }, "", "eDP-1" },
        { "one screen left", { "eDP-1" }, "HDMI-1", "eDP-1" },
    };
    // The row listing HDMI-1 first still expects eDP-1, which taking the first name in the list
    // would not give.
    for (const auto &c : cases)
        EXPECT_EQ(CMessageDlg::ChooseScreen(c.names, "eDP-1", c.wanted), c.chosen) << c.name;
}

} // namespace
