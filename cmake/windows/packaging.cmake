# The Windows release archive, lumiflare-<version>-windows.zip: lumiflare.scr, how to install and preview it, and
# the licence, all at the top of the archive (scripts/package runs CPack). Also the reader of the version resource
# that tests/packages/check_packages.py runs on the archived saver under Wine. Then the installer (below) and the
# program its checks start it with as a user without administrator rights.

# The version resource takes its numbers from the generated header: a new version recompiles the resource script.
set_property(SOURCE ${CMAKE_SOURCE_DIR}/resources/lumiflare.rc APPEND PROPERTY OBJECT_DEPENDS
             ${CMAKE_BINARY_DIR}/generated/lumiflare_version.h)

add_executable(version_info_reader ${CMAKE_SOURCE_DIR}/tests/packages/version_info_reader_win.cpp)
target_link_libraries(version_info_reader PRIVATE version)
set_target_properties(version_info_reader PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/package-check)
# The installer's checks run command lines with it, as written and as a user without administrator rights.
add_executable(command_line_runner ${CMAKE_SOURCE_DIR}/tests/packages/command_line_runner_win.cpp)
set_target_properties(command_line_runner PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/package-check)

include(${CMAKE_SOURCE_DIR}/cmake/packaging-common.cmake)

# Windows' own names and line ends for the two texts, so that a double click opens them in Notepad.
configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/README.txt.in ${LUMIFLARE_PACKAGE_FILES_DIR}/README.txt @ONLY
               NEWLINE_STYLE CRLF)
configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${LUMIFLARE_PACKAGE_FILES_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)

install(TARGETS lumiflare RUNTIME DESTINATION . COMPONENT ${LUMIFLARE_PACKAGE_COMPONENT})
install(FILES ${LUMIFLARE_PACKAGE_FILES_DIR}/README.txt ${LUMIFLARE_PACKAGE_FILES_DIR}/LICENSE.txt DESTINATION .
        COMPONENT ${LUMIFLARE_PACKAGE_COMPONENT})

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME ${LUMIFLARE_PACKAGE_NAME}-${PROJECT_VERSION}-windows)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)

# The installer, build/windows/installer/lumiflare-<version>-setup.exe (packaging/windows/lumiflare.nsi, NSIS):
# the saver stripped as CPack strips the archive's, the same two texts, CMake's version and the licence's copyright.
find_program(LUMIFLARE_MAKENSIS makensis)
if(LUMIFLARE_MAKENSIS)
  file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE LUMIFLARE_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
  set(installer_dir ${CMAKE_BINARY_DIR}/installer)
  set(installer ${installer_dir}/${LUMIFLARE_PACKAGE_NAME}-${PROJECT_VERSION}-setup.exe)
  set(installer_script ${CMAKE_SOURCE_DIR}/packaging/windows/lumiflare.nsi)
  add_custom_command(
    OUTPUT ${installer}
    # Only this version's installer in the folder: scripts/package copies what is there.
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${installer_dir}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${installer_dir}
    COMMAND ${CMAKE_STRIP} -o ${installer_dir}/lumiflare.scr $<TARGET_FILE:lumiflare>
    # -WX: a warning of makensis (a missing file, an unused variable) fails the build.
    COMMAND ${LUMIFLARE_MAKENSIS} -V2 -WX -DVERSION=${PROJECT_VERSION} "-DCOPYRIGHT=${LUMIFLARE_COPYRIGHT}"
            -DSAVER=${installer_dir}/lumiflare.scr -DFILES=${LUMIFLARE_PACKAGE_FILES_DIR} -DOUTFILE=${installer}
            ${installer_script}
    DEPENDS lumiflare ${installer_script} ${CMAKE_SOURCE_DIR}/resources/lumiflare.ico
            ${LUMIFLARE_PACKAGE_FILES_DIR}/README.txt ${LUMIFLARE_PACKAGE_FILES_DIR}/LICENSE.txt
    COMMENT "Building ${installer}"
    VERBATIM)
  add_custom_target(lumiflare_setup DEPENDS ${installer})
else()
  message(STATUS "makensis not found (Debian package nsis): no target lumiflare_setup, no installer")
endif()
