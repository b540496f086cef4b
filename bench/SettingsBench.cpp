// SPDX-License-Identifier: MIT
// Prints how long the settings take to load, to save, and to find a tweet's colour.
#include "settings/Settings.h"

#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

// Mean time of one repeat. As an argument of printf it is worked out before anything is printed,
// so the output is not timed.
double MicrosecondsSince(Clock::time_point start, int repeats)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / repeats;
}

}

int main()
{
    // Both folders are declared before the settings, so they outlive them, and are deleted with
    // their contents at the end.
    QTemporaryDir home;
    QTemporaryDir folder;
    // Never the real user's key.
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    const QString path = folder.path() + "/Setting.ini";

    CSettings settings(path);
    settings.SetOAuthToken("1234567-token");
    settings.SetOAuthTokenSecret("secret");
    settings.SetScreenName("alice");
    {
        // Changes a copy and sets it back, so the other timeline choices stay as they were.
        CSettings::CTimelines timelines = settings.GetTimelines();
        timelines.m_listIds = QStringList { "1", "2", "3" };
        settings.SetTimelines(timelines);
    }
    QString rules;
    // Rule 1 reads keyword1=#0004d2: the colour is 1234 in hex, padded to six digits.
    for (int i = 0; i < 100; ++i)
        rules += QStringLiteral("keyword%1=#%2\r\n")
                     .arg(i)
                     .arg(i * 1234 % 0xFFFFFF, 6, 16, QChar(u'0'));
    settings.SetKeywordColorsText(rules);

    constexpr int Saves = 20;
    auto start = Clock::now();
    // Saving comes first, so that the loads below have a full file to read.
    for (int i = 0; i < Saves; ++i)
        settings.Serialize(true);
    std::printf("settings_save: %.0f us\n", MicrosecondsSince(start, Saves));

    constexpr int Loads = 200;
    start = Clock::now();
    for (int i = 0; i < Loads; ++i)
        settings.Serialize(false);
    std::printf("settings_load: %.0f us\n", MicrosecondsSince(start, Loads));

    constexpr int Lookups = 20000;
    // The text does contain "keyword", but followed by an s where every rule has a digit.
    const QString text = QStringLiteral("an ordinary tweet of some length that matches none of the "
                                        "hundred keywords at all, so every rule is scanned");
    QRgb sink = 0;
    start = Clock::now();
    for (int i = 0; i < Lookups; ++i)
        sink ^= settings.GetKeywordColors().GetColor(QStringLiteral("bob"), text);
    std::printf("keyword_colour_lookup_100_rules: %.2f us\n", MicrosecondsSince(start, Lookups));
    // Uses sink so the lookups are not optimised away.
    return sink == 0x12345678 ? 1 : 0;
}
