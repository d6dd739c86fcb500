# GoogleTest, and how the tests start the programs they test (the door, the probes).
#
# Built for this machine, the tests find Debian's GoogleTest and start the programs as they are.
# Cross-compiled for a board, GoogleTest is built from Debian's sources (libgtest-dev) with the
# cross compiler, and every test runs under the toolchain file's emulator (qemu-user). A test
# that starts a program of the board cannot exec it as it is (qemu-user follows no exec, and no
# binfmt handler is assumed): it starts a small script instead that runs the program under the
# same emulator. A library the tests preload into a door (the modem-line shim) is the board's,
# so it is handed to the emulator (QEMU_SET_ENV) and not to this machine's loader.
#
# Sets VK_RUN_<target> for vkarena, console_probe and link_probe (the path a test starts) and
# VK_PRELOAD (what comes before a library's path to preload it into a started program).

if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest REQUIRED)
  foreach(program vkarena console_probe link_probe)
    set(VK_RUN_${program} "$<TARGET_FILE:${program}>")
  endforeach()
  set(VK_PRELOAD "LD_PRELOAD=")
  return()
endif()

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(FATAL_ERROR "cross-compiled tests need CMAKE_CROSSCOMPILING_EMULATOR (see cmake/toolchain-*.cmake)")
endif()
set(VK_GTEST_SOURCES /usr/src/googletest CACHE PATH "GoogleTest's sources, built for the target")
if(NOT EXISTS ${VK_GTEST_SOURCES}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest's sources are not in ${VK_GTEST_SOURCES} (Debian: libgtest-dev)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# GoogleTest builds with its own warnings, not the door's.
get_directory_property(vk_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
add_subdirectory(${VK_GTEST_SOURCES} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${vk_options}")

list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " VK_EMULATOR)
foreach(program vkarena console_probe link_probe)
  set(VK_RUN_${program} "${CMAKE_BINARY_DIR}/emulated/${program}")
endforeach()
set(VK_PRELOAD "QEMU_SET_ENV=LD_PRELOAD=")

# emulated/NAME for every program of the tree (the benchmarks too), once they are all defined.
function(vk_emulated_programs)
  get_directory_property(targets DIRECTORY ${CMAKE_SOURCE_DIR} BUILDSYSTEM_TARGETS)
  foreach(program ${targets})
    get_target_property(type ${program} TYPE)
    if(type STREQUAL "EXECUTABLE")
      file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/emulated/${program}
           CONTENT "#!/bin/sh\n# ${program} of the board, under the emulator.\nexec ${VK_EMULATOR} \"$<TARGET_FILE:${program}>\" \"$@\"\n"
           FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                            WORLD_READ WORLD_EXECUTE)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vk_emulated_programs)
