# Cross build for the handset: 32-bit ARM Linux with Debian's cross compilers,
# against a sysroot of Debian's ARM packages (scripts/cross-arm makes one),
# every program run under qemu-arm.
#
#   cmake -S . -B build-armel -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux.cmake \
#       -DROLLAWAY_ARM_ABI=armel -DROLLAWAY_ARM_SYSROOT=/abs/path/sysroot
#
# ROLLAWAY_ARM_ABI: armel (the handset's: ARMv5TE, soft float) or armhf
# (ARMv7 with VFP, Debian's default flags).

# try_compile projects read this file again; hand them the two settings.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ROLLAWAY_ARM_ABI ROLLAWAY_ARM_SYSROOT ROLLAWAY_SANITIZE)

if(NOT ROLLAWAY_ARM_ABI)
  set(ROLLAWAY_ARM_ABI armel)
endif()
if(ROLLAWAY_ARM_ABI STREQUAL "armel")
  set(ROLLAWAY_ARM_TRIPLE arm-linux-gnueabi)
  set(abi_flags "-march=armv5te -mfloat-abi=soft")
elseif(ROLLAWAY_ARM_ABI STREQUAL "armhf")
  set(ROLLAWAY_ARM_TRIPLE arm-linux-gnueabihf)
  set(abi_flags "")
else()
  message(FATAL_ERROR "ROLLAWAY_ARM_ABI must be armel or armhf, not '${ROLLAWAY_ARM_ABI}'")
endif()
if(NOT ROLLAWAY_ARM_SYSROOT OR NOT IS_DIRECTORY "${ROLLAWAY_ARM_SYSROOT}/usr/include")
  message(FATAL_ERROR "ROLLAWAY_ARM_SYSROOT must name a sysroot of ${ROLLAWAY_ARM_ABI} packages "
    "(scripts/cross-arm ${ROLLAWAY_ARM_ABI} makes one), not '${ROLLAWAY_ARM_SYSROOT}'")
endif()

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER ${ROLLAWAY_ARM_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ROLLAWAY_ARM_TRIPLE}-g++)
set(CMAKE_SYSROOT ${ROLLAWAY_ARM_SYSROOT})
set(CMAKE_LIBRARY_ARCHITECTURE ${ROLLAWAY_ARM_TRIPLE})

# 64-bit file offsets: under qemu-user on a 64-bit host, the 32-bit readdir()
# fails with EOVERFLOW on the host's 64-bit inode numbers otherwise.
# -Wno-psabi: GCC's notes on a calling convention change of GCC 7.1, which
# matter only when linking with code built by older compilers.
set(CMAKE_C_FLAGS_INIT "${abi_flags} -D_FILE_OFFSET_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "${abi_flags} -D_FILE_OFFSET_BITS=64 -Wno-psabi")

# The sanitizers' runtime uses 64-bit atomics, which ARMv5 has only in libatomic.
if(ROLLAWAY_SANITIZE)
  set(CMAKE_CXX_STANDARD_LIBRARIES "-latomic")
endif()

# Headers, libraries and CMake packages (GTest) come from the sysroot only;
# programs (pkg-config) from the host.
set(CMAKE_FIND_ROOT_PATH ${ROLLAWAY_ARM_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the sysroot's sdl.pc and prefixes its paths.
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${ROLLAWAY_ARM_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR}
  "${ROLLAWAY_ARM_SYSROOT}/usr/lib/${ROLLAWAY_ARM_TRIPLE}/pkgconfig:${ROLLAWAY_ARM_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Tests (and gtest_discover_tests) run the ARM programs through qemu-user,
# which finds the ARM loader and libraries in the sysroot.
find_program(ROLLAWAY_QEMU_ARM qemu-arm REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${ROLLAWAY_QEMU_ARM};-L;${ROLLAWAY_ARM_SYSROOT}")
