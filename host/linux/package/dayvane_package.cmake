# The Debian package dayvane_<version>_amd64.deb, made by CPack from the install rules of this
# build (nothing is compiled again):
#   cmake --build build/main --target package    (or: cd build/main && cpack -G DEB)
# Depends: what dpkg-shlibdeps finds in the binaries, plus what they load or draw with at run
# time without linking it: Qt's platform plugins and the fonts of the screens.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dayvane)
set(CPACK_PACKAGE_VENDOR Quenmoor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop calendar with appointment reminders")
set(CPACK_PACKAGE_DESCRIPTION [=[Dayvane shows the current month as a grid, with today, the selected day and
the days that hold appointments marked, and below it the appointments from
the selected day onwards, grouped by day.

Appointments can repeat daily, on weekdays, weekly, every other week,
monthly, yearly or on the last day of the month. While the program runs,
reminders appear as desktop notifications, optionally some minutes early.
Three colour themes and a font size survive restarts, and the window opens
where it was left.]=])

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Dayvane maintainers <dayvane@quenmoor.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://quenmoor.com)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-qpa-plugins, fonts-roboto, fonts-noto-color-emoji, fonts-material-design-icons-iconfont")
# A notification server shows the reminders; xdg-open opens the maker's website.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "notification-daemon, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
