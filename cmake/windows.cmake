# The door for Windows: the package (a zip). Included by CMakeLists.txt when it builds for
# Windows (make windows).

# The package's door without its symbols.
target_link_options(vkarena PRIVATE $<$<CONFIG:Release>:-s>)

# [SECTION] The package: vkarena-VERSION-win64.zip or -win32.zip, one folder vkarena\ with the
# door, its screens, the example node directory, the sysop's guide and the licence.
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
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/docs/sysop-guide.md ${CMAKE_SOURCE_DIR}/LICENSE
          ${VK_ZIP_ROOT}/vkarena/
  COMMAND ${CMAKE_COMMAND} -E rm -f ${CMAKE_BINARY_DIR}/${VK_ZIP_NAME}
  COMMAND ${CMAKE_COMMAND} -E chdir ${VK_ZIP_ROOT} zip -q -r -X ${CMAKE_BINARY_DIR}/${VK_ZIP_NAME} vkarena
  DEPENDS vkarena ${VK_ZIP_SCREEN_FILES} ${VK_ZIP_EXAMPLE_FILES} ${CMAKE_SOURCE_DIR}/docs/sysop-guide.md
          ${CMAKE_SOURCE_DIR}/LICENSE
  COMMENT "the package ${VK_ZIP_NAME}")
add_custom_target(vk_zip DEPENDS ${CMAKE_BINARY_DIR}/${VK_ZIP_NAME})
