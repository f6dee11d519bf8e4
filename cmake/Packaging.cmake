# Installation layout and the Debian package.
#   cmake --install build                   binary, desktop entry, icons, docs
#   (cd build && cpack -G DEB)              kivro-videoedit_<version>~deb<N>_<arch>.deb
# The version is the project version and the build host's Debian release
# (cmake/PackageVersion.cmake); the architecture is the build host's Debian
# architecture.
# Debian package names allow no underscore, so the package is
# "kivro-videoedit" while the executable keeps the name "kivro_videoedit".
include_guard(GLOBAL)
# The core-only and cross builds make no Linux package.
if(KIVRO_CORE_ONLY OR CMAKE_CROSSCOMPILING)
  return()
endif()
# A build with the web inspector is for panel developers and is never shipped.
if(KIVRO_DEVELOPER_TOOLS)
  message(STATUS "KIVRO_DEVELOPER_TOOLS is on: this build installs nothing and makes no package")
  return()
endif()
include(GNUInstallDirs)
include(PackageVersion)

set(KIVRO_APP_ID io.kivro.desktop.videoedit)
set(KIVRO_DEB_NAME kivro-videoedit)
set(_linux ${PROJECT_SOURCE_DIR}/packaging/linux)
set(_gen ${CMAKE_BINARY_DIR}/packaging)

if(TARGET kivro_videoedit)
  install(TARGETS kivro_videoedit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The web-process extension, in the package's private folder where the
  # program looks for it.
  install(TARGETS webshell_extension LIBRARY DESTINATION ${WEBSHELL_EXTENSION_INSTALL_DIR})
  # The installer check, opened from the same folder when a page installs.
  install(TARGETS kivro_installer_check_module LIBRARY DESTINATION ${KIVRO_CHECKER_INSTALL_DIR})
endif()

install(FILES ${_linux}/${KIVRO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_linux}/${KIVRO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(_hicolor ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
foreach(pair IN ITEMS "32x32.png=32x32" "128x128.png=128x128" "128x128@2x.png=256x256")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 file)
  list(GET pair 1 dir)
  install(FILES ${PROJECT_SOURCE_DIR}/icons/${file} DESTINATION ${_hicolor}/${dir}/apps RENAME ${KIVRO_APP_ID}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/icons/icon.svg DESTINATION ${_hicolor}/scalable/apps RENAME ${KIVRO_APP_ID}.svg)

# The manual page takes the project version at configure time. The changelog
# is the release history, one entry per release written with it; the
# packaging_versions test holds its newest entry to the project version.
configure_file(${_linux}/kivro_videoedit.1.in ${_gen}/kivro_videoedit.1 @ONLY)
# Both are installed compressed, without a timestamp in the gzip header so
# that the package builds reproducibly.
find_program(KIVRO_GZIP gzip REQUIRED)
set(_man ${_gen}/kivro_videoedit.1.gz)
set(_changelog ${_gen}/changelog.gz)
add_custom_command(
  OUTPUT ${_man} ${_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_gen}
  COMMAND sh -c "${KIVRO_GZIP} -9n < \"$1\" > \"$2\" && ${KIVRO_GZIP} -9n < \"$3\" > \"$4\""
          sh ${_gen}/kivro_videoedit.1 ${_man} ${_linux}/changelog ${_changelog}
  DEPENDS ${_gen}/kivro_videoedit.1 ${_linux}/changelog
  VERBATIM)
add_custom_target(kivro_package_docs ALL DEPENDS ${_man} ${_changelog})
install(FILES ${_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
set(_docdir ${CMAKE_INSTALL_DATADIR}/doc/${KIVRO_DEB_NAME})
install(FILES ${_changelog} ${_linux}/copyright DESTINATION ${_docdir})

# ---- CPack: one Debian package ----------------------------------------------
find_program(KIVRO_DPKG dpkg REQUIRED)
execute_process(COMMAND ${KIVRO_DPKG} --print-architecture
  OUTPUT_VARIABLE KIVRO_DEB_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KIVRO_DEB_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Kivro)
set(CPACK_PACKAGE_CONTACT "Kivro <support@kivro.io>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Kivro desktop standalone — videoedit")

set(CPACK_DEBIAN_PACKAGE_NAME ${KIVRO_DEB_NAME})
set(CPACK_DEBIAN_PACKAGE_VERSION ${KIVRO_DEB_VERSION})
set(CPACK_DEBIAN_FILE_NAME ${KIVRO_DEB_NAME}_${KIVRO_DEB_VERSION}_${KIVRO_DEB_ARCHITECTURE}.deb)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${KIVRO_DEB_ARCHITECTURE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kivro <support@kivro.io>")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://kivro.io/")
# The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the extended text.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Opens the Kivro video-editing panel in a desktop window of its own.
Text the panel asks to be read aloud is spoken through speech-dispatcher,
and the program can update itself with installers the panel provides.")
# Depends: worked out by dpkg-shlibdeps from the libraries the binary links
# (WebKitGTK, GTK and what they pull in).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# and the one program the shell starts by name to install a package update:
# xdg-open hands the verified .deb to the desktop's package installer.
# The engine plays only what GStreamer's plugins decode: H.264, AAC and HEVC
# come from the libav plugin, AV1 and the parsers that Media Source and
# WebCodecs need from the "bad" set (docs/dependencies.md says which is why).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils, gstreamer1.0-libav, gstreamer1.0-plugins-bad")
# Sound and the microphone through the desktop's PulseAudio or PipeWire, GL
# video upload, and the English and Persian spelling dictionaries, as on a
# desktop installed with its recommendations.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "speech-dispatcher, gstreamer1.0-pulseaudio, gstreamer1.0-gl, hunspell-en-us, myspell-fa")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
