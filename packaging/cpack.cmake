# Debian package of the whole unit, from the same install rules as
# `cmake --install`. Configure with -DCMAKE_INSTALL_PREFIX=/usr (the units name
# the programs by their installed path), then run cpack in the build tree;
# tools/cross/package.sh does both, for amd64 or arm64.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarn-obd)
set(CPACK_PACKAGE_VENDOR "Quarn")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "OBD-II diagnostic unit: CAN agent, relays and touch panel")
set(CPACK_PACKAGE_DESCRIPTION
    "obd-agent talks to the engine ECU over CAN (SAE J1979 on ISO 15765-4) and drives\n twelve relays; diag-panel is the full-screen touch GUI. Both meet through the\n local MQTT broker and the files under /opt/quarn/configs.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quarn diagnostic unit team <obd@quarn.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES TRUE)

# Files outside the prefix (/etc, /opt) are staged under DESTDIR, never
# written to this machine's own /etc.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
endif()

# Shared libraries from the binaries themselves; the rest by hand. mosquitto
# brings mosquitto_passwd, which hashes the broker logins at install time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(_depends "mosquitto, adduser, init-system-helpers, udev")
set(_recommends "")
if(OBD_BUILD_PANEL)
  # eglfs lives in libqt6opengl6; Arial is served by its metric twin Liberation.
  string(APPEND _depends ", libqt6opengl6, fonts-liberation2, fonts-dejavu-core")
  set(_recommends "libegl-mesa0, libgl1-mesa-dri")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${_depends}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${_recommends}")

set(_scripts ${CMAKE_BINARY_DIR}/packaging/debian)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${_scripts}/postinst ${_scripts}/prerm ${_scripts}/postrm ${_scripts}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

include(CPack)
