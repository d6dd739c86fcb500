# The door for 64-bit ARM boards (Debian's arm64: a Raspberry Pi 3, 4 or 5 on a 64-bit system),
# built here with Debian's cross compiler. The board's libraries come from Debian's own arm64
# packages installed beside this machine's (multiarch), so that the package's dependencies are
# read from them and the tests run on them under the emulator as on the board.
#   cmake -S . -B build-cross-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm64.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# Programs are this machine's; libraries, headers and packages the board's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# The board's programs run under qemu-user: the board's root is this machine's own (multiarch),
# and the processor a Cortex-A53, the oldest core of the boards served.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L / -cpu cortex-a53)
set(VK_DEBIAN_ARCHITECTURE arm64)
