# Cross-build for the aarch64 board on Debian 12: the cross compiler from
# crossbuild-essential-arm64 and the :arm64 development packages, which Debian
# installs side by side with the native ones (multiarch).
#   cmake -S . -B build/aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-aarch64.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(OBD_CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${OBD_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${OBD_CROSS_TRIPLET}-g++)

# Multiarch: libraries and package configurations of the target live in
# /usr/lib/aarch64-linux-gnu; this keeps the native x86_64 ones out of reach.
set(CMAKE_LIBRARY_ARCHITECTURE ${OBD_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH /usr/${OBD_CROSS_TRIPLET} /usr)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${OBD_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Qt's code generators (moc, rcc, uic) run on the build machine.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# Tests run through user-mode emulation. The cross sysroot's C library comes
# first so that it always pairs with the sysroot's dynamic loader.
find_program(OBD_QEMU_AARCH64 qemu-aarch64-static)
if(OBD_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${OBD_QEMU_AARCH64} -L /usr/${OBD_CROSS_TRIPLET}
      -E LD_LIBRARY_PATH=/usr/${OBD_CROSS_TRIPLET}/lib:/usr/lib/${OBD_CROSS_TRIPLET}:/lib/${OBD_CROSS_TRIPLET})
endif()

# Debian architecture name for the packages.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
