# The door for 32-bit ARM boards (Debian's armhf, ARMv7 with hardware floating point: a
# Raspberry Pi 2, 3 or 4 on a 32-bit system, and other ARMv7 boards), built here with Debian's
# cross compiler. The board's libraries come from Debian's own armhf packages installed beside
# this machine's (multiarch), so that the package's dependencies are read from them and the
# tests run on them under the emulator as on the board.
#   cmake -S . -B build-cross-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
# Programs are this machine's; libraries, headers and packages the board's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# The board's programs run under qemu-user: the board's root is this machine's own (multiarch),
# and the processor a Cortex-A7, the oldest ARMv7 core of the boards served (a Raspberry Pi 2).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L / -cpu cortex-a7)
set(VK_DEBIAN_ARCHITECTURE armhf)
