// SPDX-License-Identifier: MIT
#include "platform/UserFolders.h"

#include "QtPrinters.h"
#include "ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Checks how the config, system config and runtime folders are derived from HOME and the XDG
// variables. Each row sets all five variables, then compares the three results, which end in the
// program's own folder name. Unset, empty and relative values fall back to defaults, and the
// runtime folder falls back to the cache folder.
TEST(UserFoldersTest, FoldersFollowTheXdgVariables)
{
    struct Case
    {
        const char *name;
        // A null pointer here means the variable is unset, while "" means it is set but empty;
        // both must give the same result.
        const char *configHome;
        const char *configDirs;
        const char *runtimeDir;
        const char *cacheHome;
        QString config;
        // Order matters: the folders come in the order of XDG_CONFIG_DIRS. From "sys:/x/sys2:"
        // only /x/sys2 remains, as "sys" is relative and the last part is empty.
        QStringList system;
        QString runtime;
    } cases[] = {
        { "all set", "/x/config", "/x/sys1:/x/sys2", "/run/user/7", "/x/cache", "/x/config/corvane",
          { "/x/sys1/corvane", "/x/sys2/corvane" }, "/run/user/7/corvane" },
        { "nothing set", nullptr, nullptr, nullptr, nullptr, "/home/h/.config/corvane",
          { "/etc/xdg/corvane" }, "/home/h/.cache/corvane" },
        { "empty values count as unset", "", "", "", "", "/home/h/.config/corvane",
          { "/etc/xdg/corvane" }, "/home/h/.cache/corvane" },
        { "relative paths are ignored", "cfg", "sys:/x/sys2:", "run", "cache",
          "/home/h/.config/corvane", { "/x/sys2/corvane" }, "/home/h/.cache/corvane" },
        { "no runtime folder: the cache folder", nullptr, nullptr, nullptr, "/x/cache/",
          "/home/h/.config/corvane", { "/etc/xdg/corvane" }, "/x/cache/corvane" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Must exist before the three calls below. It covers the variables a row leaves unset too,
        // so the tester's own environment can't leak into the results.
        ScopedEnvironment environment({ { "HOME", "/home/h" },
                                        { "XDG_CONFIG_HOME", c.configHome },
                                        { "XDG_CONFIG_DIRS", c.configDirs },
                                        { "XDG_RUNTIME_DIR", c.runtimeDir },
                                        { "XDG_CACHE_HOME", c.cacheHome } });
        EXPECT_EQ(UserConfigFolder(), c.config);
        EXPECT_EQ(SystemConfigFolders(), c.system);
        EXPECT_EQ(UserRuntimeFolder(), c.runtime);
    }
}

} // namespace
