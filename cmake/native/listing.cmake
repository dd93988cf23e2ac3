# The Linux command lumiflare-xscreensaver: the rule that edits XScreenSaver's programs list is portable
# (src/listing/programs_list.cpp, in lumiflare_portable, tested by the native suite "listing"); the files ending in
# _posix.cpp read and replace the user's file and form the command.
file(GLOB LUMIFLARE_LISTING_COMMAND_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/listing/*_posix.cpp)
add_executable(lumiflare-xscreensaver ${LUMIFLARE_LISTING_COMMAND_SOURCES})
target_link_libraries(lumiflare-xscreensaver PRIVATE lumiflare_portable)
