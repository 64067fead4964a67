# Cross-building for Linux on 64-bit ARM with Debian's g++-aarch64-linux-gnu,
# the programs and tests run under qemu-aarch64 (qemu-user):
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# The window's Qt, where it is installed, is Debian's multiarch one
# (qt6-base-dev:arm64), with the build machine's own moc and uic.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The emulator starts the cross C library's loader, which loads the program
# with the cross libraries. Not qemu's -L: that takes every absolute path
# that is also found below the prefix for the one there, "/" among them,
# so a program walking down from "/" folder by folder would make and write
# its folders inside the cross libraries' tree.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 /usr/aarch64-linux-gnu/lib/ld-linux-aarch64.so.1
                                  --library-path /usr/aarch64-linux-gnu/lib)
