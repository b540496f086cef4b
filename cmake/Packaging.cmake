# SPDX-License-Identifier: MIT
# The Debian package: `cpack` in a build folder writes corvane_<version>-1_<arch>.deb.
# Included by the root once the targets and their install rules exist.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Corvane developers")
set(CPACK_PACKAGE_CONTACT "The Corvane developers <corvane@users.noreply.github.com>")
set(CPACK_PACKAGE_HOMEPAGE_URL https://github.com/corvane/corvane)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ticker of new microblog posts across the screen")
# Debian's description lines stay within 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Corvane shows no timeline list: each new post scrolls once from the right"
    "edge of the screen to the left, inside a transparent band that stays above"
    "every window and lets every mouse click through."
    "A small control window in the system tray authorizes the account in the"
    "browser, starts and stops polling and chooses the timelines (home, mentions,"
    "the account's lists), the height of the band and colours for posts that"
    "contain a keyword. It works with Mastodon and the servers that speak its API"
    "(GoToSocial, Pleroma, Akkoma and others), and with servers that speak the"
    "classic XML API with OAuth 1.0a, such as GNU social.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
# dpkg-shlibdeps (dpkg-dev) names the libraries' packages, so Depends follows what the
# executable really links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt reads only PNG, JPEG and GIF by itself; the plugins read the WebP pictures that Mastodon
# servers often serve as avatars. The program loads them at run time, so shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-image-formats-plugins")
# The band's Japanese texts need a font with the glyphs; without one they show as boxes. The
# keyring library reaches the Secret Service through libsecret, which it loads only when present;
# Qt's own dialogs speak the user's language with Qt's translations.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-ipafont-gothic | fonts-noto-cjk, libsecret-1-0, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
