# The door for Windows: the package (a zip), and the unit tests under Wine. Included by
# CMakeLists.txt when it builds for Windows (make windows, make test-windows).

# The package's door without its symbols, with its version in its properties.
target_link_options(vkarena PRIVATE $<$<CONFIG:Release>:-s>)
enable_language(RC)
configure_file(${CMAKE_SOURCE_DIR}/cmake/vkarena.rc.in ${CMAKE_BINARY_DIR}/vkarena.rc @ONLY)
target_sources(vkarena PRIVATE ${CMAKE_BINARY_DIR}/vkarena.rc)

# [SECTION] The package: vkarena-VERSION-win64.zip or -win32.zip, one folder vkarena\ with the
# door, its screens, the example node directory, the sysop's guide (as Markdown, and as
# README.txt with Windows' line ends) and the licence (LICENSE.txt, the same).
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(VK_WINDOWS_ARCH win64)
else()
  set(VK_WINDOWS_ARCH win32)
endif()
set(VK_ZIP_NAME "vkarena-${PROJECT_VERSION}-${VK_WINDOWS_ARCH}.zip")
set(VK_ZIP_ROOT "${CMAKE_BINARY_DIR}/package")
set(VK_ZIP_SCREENS screens/vkarena1.ans screens/vkarena2.ans screens/ulose.ans screens/uwon.ans)
set(VK_ZIP_EXAMPLES examples/DOOR.SYS examples/DOOR32.SYS examples/CHAIN.TXT examples/DORINFO1.DEF
                    examples/node.dat examples/node3.def examples/install-xtrn.ini)
list(TRANSFORM VK_ZIP_SCREENS PREPEND "${CMAKE_SOURCE_DIR}/" OUTPUT_VARIABLE VK_ZIP_SCREEN_FILES)
list(TRANSFORM VK_ZIP_EXAMPLES PREPEND "${CMAKE_SOURCE_DIR}/" OUTPUT_VARIABLE VK_ZIP_EXAMPLE_FILES)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/${VK_ZIP_NAME}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${VK_ZIP_ROOT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VK_ZIP_ROOT}/vkarena/screens ${VK_ZIP_ROOT}/vkarena/examples
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vkarena> ${VK_ZIP_ROOT}/vkarena/
  COMMAND ${CMAKE_COMMAND} -E copy ${VK_ZIP_SCREEN_FILES} ${VK_ZIP_ROOT}/vkarena/screens/
  COMMAND ${CMAKE_COMMAND} -E copy ${VK_ZIP_EXAMPLE_FILES} ${VK_ZIP_ROOT}/vkarena/examples/
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/docs/sysop-guide.md ${VK_ZIP_ROOT}/vkarena/
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/docs/sysop-guide.md -DOUT=${VK_ZIP_ROOT}/vkarena/README.txt
          -P ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/LICENSE -DOUT=${VK_ZIP_ROOT}/vkarena/LICENSE.txt
          -P ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
  COMMAND ${CMAKE_COMMAND} -E rm -f ${CMAKE_BINARY_DIR}/${VK_ZIP_NAME}
  COMMAND ${CMAKE_COMMAND} -E chdir ${VK_ZIP_ROOT} zip -q -r -X ${CMAKE_BINARY_DIR}/${VK_ZIP_NAME} vkarena
  DEPENDS vkarena ${VK_ZIP_SCREEN_FILES} ${VK_ZIP_EXAMPLE_FILES} ${CMAKE_SOURCE_DIR}/docs/sysop-guide.md
          ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
  COMMENT "the package ${VK_ZIP_NAME}")
add_custom_target(vk_zip DEPENDS ${CMAKE_BINARY_DIR}/${VK_ZIP_NAME})

if(NOT VK_TESTS)
  return()
endif()

# [SECTION] The unit tests under Wine
# GoogleTest from Debian's source package, built with the cross compiler; none of the door's
# warnings for it.
set(VK_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built for Windows")
get_directory_property(vk_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${VK_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${vk_options}")

# Each test program runs under Wine, in a Wine prefix of this tree's own; a crash ends the
# program with a failing status instead of starting Wine's debugger; a start that Wine lets fall
# before the program ran is tried again (tools/wine-start).
set(VK_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine)
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${VK_WINE_PREFIX} WINEDEBUG=-all
    WINEDLLOVERRIDES=winedbg.exe=d ${CMAKE_SOURCE_DIR}/tools/wine-start ${CMAKE_CROSSCOMPILING_EMULATOR})

enable_testing()
include(GoogleTest)

# The tests as the code: a test of one system's file, or one that needs what only POSIX systems
# have (pseudo-terminals, fork, file modes), is named for its system (*_posix_test.cc) and left
# out here; the end-to-end tests run the door on pseudo-terminals, each a POSIX test. The
# support the tests use by the same rule, but the programs of their own.
set(VK_WIN32_TESTS ${VK_TEST_SOURCES})
list(FILTER VK_WIN32_TESTS EXCLUDE REGEX "/tests/e2e/")
file(GLOB VK_WIN32_SUPPORT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cc)
list(FILTER VK_WIN32_SUPPORT EXCLUDE REGEX "${VK_OTHER_SYSTEMS}\\.cc$")
list(FILTER VK_WIN32_SUPPORT EXCLUDE REGEX "${VK_TEST_PROGRAMS}")

add_executable(vkarena_tests ${VK_WIN32_TESTS} ${VK_WIN32_SUPPORT})
target_include_directories(vkarena_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(vkarena_tests PRIVATE vkcore GTest::gtest GTest::gtest_main)
set(VK_SHARED_TESTDATA "" CACHE PATH "shared test data (a directory with ansi-art/), or empty for none")
target_compile_definitions(vkarena_tests PRIVATE VK_SHARED_TESTDATA="${VK_SHARED_TESTDATA}"
                           VK_SCREENS_DIR="${CMAKE_SOURCE_DIR}/screens"
                           VK_SAMPLE_DIR="${CMAKE_SOURCE_DIR}/examples")
gtest_discover_tests(vkarena_tests DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 60)

# A BBS of the tests' own for the end-to-end test (tests/windows_e2e_test.sh): it hands a
# caller's socket, or a COM port it opens itself, down to the door as DOOR32.SYS says.
add_executable(vk_door_launcher ${CMAKE_SOURCE_DIR}/tests/support/door_launcher_win32.cc)
target_link_libraries(vk_door_launcher PRIVATE ws2_32)
