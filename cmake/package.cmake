# The Debian package (`make package`, or cpack in a configured build folder):
# what cmake/install.cmake installs, under /usr, with its library
# dependencies found by dpkg-shlibdeps. Installing it registers the desktop
# entry, so the program handles orvalis:// links.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veltrane-chess-coach)
set(CPACK_PACKAGE_VENDOR "Orvalis")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Chess coaching on your own games")
set(CPACK_PACKAGE_DESCRIPTION "Desktop client of the Veltrane chess-coaching service: game library, analysis board and a coach that answers about your own games.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Orvalis <support@orvalis.app>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# pkexec is the privilege prompt through which the updater installs a newer package.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "desktop-file-utils, pkexec")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_LIST_DIR}/package/postinst ${CMAKE_CURRENT_LIST_DIR}/package/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
