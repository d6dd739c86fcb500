
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/src/caller/door_info.cc" "CMakeFiles/vkcore.dir/src/caller/door_info.cc.o" "gcc" "CMakeFiles/vkcore.dir/src/caller/door_info.cc.o.d"
  "/work/main/src/caller/drop_file.cc" "CMakeFiles/vkcore.dir/src/caller/drop_file.cc.o" "gcc" "CMakeFiles/vkcore.dir/src/caller/drop_file.cc.o.d"
  "/work/main/src/caller/drop_file_readers.cc" "CMakeFiles/vkcore.dir/src/caller/drop_file_readers.cc.o" "gcc" "CMakeFiles/vkcore.dir/src/caller/drop_file_readers.cc.o.d"
  "/work/main/src/caller/status_line.cc" "CMakeFiles/vkcore.dir/src/caller/status_line.cc.o" "gcc" "CMakeFiles/vkcore.dir/src/caller/status_line.cc.o.d"
  "/work/main/src/common/failure.cc" "CMakeFiles/vkcore.dir/src/common/failure.cc.o" "gcc" "CMakeFiles/vkcore.dir/src/common/failure.cc.o.d"
  "/work/main/src/common/files.cc" "CMakeFiles/vkcore.dir/src/common/files.cc.o" "gcc" "CMakeFiles/vkcore.dir/src/common/files.cc.o.d"
  "/work/main/src/common/number.cc" "CMakeFiles/vkcore.dir/src/common/number.cc.o" "gcc" "CMakeFiles/vkcore.dir/src/common/number.cc.o.d"
  "/work/main/src/common/text.cc" "CMakeFiles/vkcore.dir/src/common/text.cc.o" "gcc" "CMakeFiles/vkcore.dir/src/common/text.cc.o.d"
  "/work/main/src/common/text_items.cc" "CMakeFiles/vkcore.dir/src/common/text_items.cc.o" "gcc" "CMakeFiles/vkcore.dir/src/common/text_items.cc.o.d"
  "/work/main/src/game/arena_duel.cc" "CMakeFiles/vkcore.dir/src/game/arena_duel.cc.o" "gcc" "CMakeFiles/vkcore.dir/src/game/arena_duel.cc.o.d"
  "/work/main/src/game/character_record.cc" "CMakeFiles/vkcore.dir/src/game/character_record.cc.o" "gcc" "CMakeFiles/vkcore.dir/src/game/character_record.cc.o.d"
  "/work/main/src/game/startup.cc" "CMakeFiles/vkcore.dir/src/game/startup.cc.o" "gcc" "CMakeFiles/vkcore.dir/src/game/startup.cc.o.d"
  "/work/main/src/link/debug_log.cc" "CMakeFiles/vkcore.dir/src/link/debug_log.cc.o" "gcc" "CMakeFiles/vkcore.dir/src/link/debug_log.cc.o.d"
  "/work/main/src/link/keys.cc" "CMakeFiles/vkcore.dir/src/link/keys.cc.o" "gcc" "CMakeFiles/vkcore.dir/src/link/keys.cc.o.d"
  "/work/main/src/link/link.cc" "CMakeFiles/vkcore.dir/src/link/link.cc.o" "gcc" "CMakeFiles/vkcore.dir/src/link/link.cc.o.d"
  "/work/main/src/link/modem.cc" "CMakeFiles/vkcore.dir/src/link/modem.cc.o" "gcc" "CMakeFiles/vkcore.dir/src/link/modem.cc.o.d"
  "/work/main/src/link/pause.cc" "CMakeFiles/vkcore.dir/src/link/pause.cc.o" "gcc" "CMakeFiles/vkcore.dir/src/link/pause.cc.o.d"
  "/work/main/src/platform/console.cc" "CMakeFiles/vkcore.dir/src/platform/console.cc.o" "gcc" "CMakeFiles/vkcore.dir/src/platform/console.cc.o.d"
  "/work/main/src/platform/cp437.cc" "CMakeFiles/vkcore.dir/src/platform/cp437.cc.o" "gcc" "CMakeFiles/vkcore.dir/src/platform/cp437.cc.o.d"
  "/work/main/src/platform/dos_file.cc" "CMakeFiles/vkcore.dir/src/platform/dos_file.cc.o" "gcc" "CMakeFiles/vkcore.dir/src/platform/dos_file.cc.o.d"
  "/work/main/src/platform/key_decoder.cc" "CMakeFiles/vkcore.dir/src/platform/key_decoder.cc.o" "gcc" "CMakeFiles/vkcore.dir/src/platform/key_decoder.cc.o.d"
  "/work/main/src/platform/program.cc" "CMakeFiles/vkcore.dir/src/platform/program.cc.o" "gcc" "CMakeFiles/vkcore.dir/src/platform/program.cc.o.d"
  "/work/main/src/platform/screen_model.cc" "CMakeFiles/vkcore.dir/src/platform/screen_model.cc.o" "gcc" "CMakeFiles/vkcore.dir/src/platform/screen_model.cc.o.d"
  "/work/main/src/platform/serial_port.cc" "CMakeFiles/vkcore.dir/src/platform/serial_port.cc.o" "gcc" "CMakeFiles/vkcore.dir/src/platform/serial_port.cc.o.d"
  "/work/main/src/platform/stop.cc" "CMakeFiles/vkcore.dir/src/platform/stop.cc.o" "gcc" "CMakeFiles/vkcore.dir/src/platform/stop.cc.o.d"
  "/work/main/src/platform/telnet.cc" "CMakeFiles/vkcore.dir/src/platform/telnet.cc.o" "gcc" "CMakeFiles/vkcore.dir/src/platform/telnet.cc.o.d"
  "/work/main/src/platform/terminal.cc" "CMakeFiles/vkcore.dir/src/platform/terminal.cc.o" "gcc" "CMakeFiles/vkcore.dir/src/platform/terminal.cc.o.d"
  "/work/main/src/platform/terminfo.cc" "CMakeFiles/vkcore.dir/src/platform/terminfo.cc.o" "gcc" "CMakeFiles/vkcore.dir/src/platform/terminfo.cc.o.d"
  "/work/main/src/platform/wait.cc" "CMakeFiles/vkcore.dir/src/platform/wait.cc.o" "gcc" "CMakeFiles/vkcore.dir/src/platform/wait.cc.o.d"
  "/work/main/src/screen/ansi_file.cc" "CMakeFiles/vkcore.dir/src/screen/ansi_file.cc.o" "gcc" "CMakeFiles/vkcore.dir/src/screen/ansi_file.cc.o.d"
  "/work/main/src/screen/ansi_render.cc" "CMakeFiles/vkcore.dir/src/screen/ansi_render.cc.o" "gcc" "CMakeFiles/vkcore.dir/src/screen/ansi_render.cc.o.d"
  "/work/main/src/screen/colour_output.cc" "CMakeFiles/vkcore.dir/src/screen/colour_output.cc.o" "gcc" "CMakeFiles/vkcore.dir/src/screen/colour_output.cc.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
