# The Debian package's version: the project version and the Debian release
# the package is built on, e.g. 1.1.0~deb12 and 1.1.0~deb13. A package's
# Depends name its own release's libraries (dpkg-shlibdeps reads them from
# the binary), so a package of one release does not install on another; the
# version says which one it is. "~" sorts before anything, so the package of
# a later release is the newer one, as after a system upgrade.

cmake_host_system_information(RESULT _kivro_os_id QUERY DISTRIB_ID)
cmake_host_system_information(RESULT _kivro_os_version QUERY DISTRIB_VERSION_ID)
set(_kivro_release "")
if(_kivro_os_id STREQUAL "debian" AND _kivro_os_version MATCHES "^[0-9]+")
  set(_kivro_release "deb${CMAKE_MATCH_0}")
elseif(_kivro_os_id AND _kivro_os_version)
  string(REGEX REPLACE "[^a-z0-9.]" "" _kivro_release "${_kivro_os_id}${_kivro_os_version}")
endif()
set(KIVRO_DEB_RELEASE "${_kivro_release}" CACHE STRING
    "Release tag in the package version (deb12, deb13; empty: none), from /etc/os-release by default")
if(KIVRO_DEB_RELEASE)
  set(KIVRO_DEB_VERSION "${PROJECT_VERSION}~${KIVRO_DEB_RELEASE}")
else()
  set(KIVRO_DEB_VERSION "${PROJECT_VERSION}")
endif()
