# Cross-building for arm64 with Debian's cross compiler (g++-aarch64-linux-gnu) and the arm64
# libraries installed beside the native ones (dpkg --add-architecture arm64; NAME:arm64 packages).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# pkg-config reads the arm64 libraries' files and the architecture-independent ones only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
# The programs the build and the tests run (the picture generator, the test programs and the
# programs they start) go through qemu-user, so that no binfmt registration is needed. They load
# the arm64 C and C++ run-time libraries installed beside the native ones, as a panel's loader
# would; the cross compiler's own copies (/usr/aarch64-linux-gnu, qemu's -L) are of another
# build; a program that mixes the two can hang.
find_program(PUMP_AARCH64_EMULATOR qemu-aarch64-static)
if(PUMP_AARCH64_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PUMP_AARCH64_EMULATOR})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
