# What `cmake --install` puts into a prefix, and the Debian package CPack
# builds from it: the programs in bin/, the packaged content in
# share/zel-phone/content (where the game looks next to its binary), the media,
# network and backup modules in lib/zel-phone, a menu entry and the icon.
include(GNUInstallDirs)

install(TARGETS zel-phone zel-dialogue zel-po RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS zel_media zel_net zel_archive_module LIBRARY DESTINATION ${ZEL_MODULE_DIR})
# The save tool is built by its own folder; a tree without it still installs.
if(TARGET zel-save)
  install(TARGETS zel-save RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(DIRECTORY ${ZEL_SOURCE_ASSET_ROOT}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/zel-phone/content
  PATTERN ".*" EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/zel-phone.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ZEL_SOURCE_ASSET_ROOT}/assets/images/icons/zel-phone.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zel-phone)
set(CPACK_PACKAGE_VENDOR "ZEL Phone developers")
set(CPACK_PACKAGE_CONTACT "ZEL Phone developers <zel-phone@zelphone.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Story game told as chat conversations on a phone")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Library dependencies come from the binaries themselves; what Qt loads at run
# time (the media backend, OpenSSL for the update check's https, the SVG image
# plugin that draws the sprites) is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, libssl3, libqt6svg6")
# The package carries the game's own version ("0.29.<patch>"), which the build
# generates from the checkout; it is read when cpack runs, after the build.
set(ZEL_GENERATED_VERSION_UNIT ${CMAKE_BINARY_DIR}/generated/core/version.cpp)
configure_file(${CMAKE_SOURCE_DIR}/cmake/ZelCPackVersion.cmake.in ${CMAKE_BINARY_DIR}/ZelCPackVersion.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/ZelCPackVersion.cmake)
include(CPack)
