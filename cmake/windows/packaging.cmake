# The Windows release archive, lumiflare-<version>-windows.zip: lumiflare.scr, how to install and preview it, and
# the licence, all at the top of the archive (scripts/package runs CPack). Also the reader of the version resource
# that tests/packages/check_packages.py runs on the archived saver under Wine.

# The version resource takes its numbers from the generated header: a new version recompiles the resource script.
set_property(SOURCE ${CMAKE_SOURCE_DIR}/resources/lumiflare.rc APPEND PROPERTY OBJECT_DEPENDS
             ${CMAKE_BINARY_DIR}/generated/lumiflare_version.h)

add_executable(version_info_reader ${CMAKE_SOURCE_DIR}/tests/packages/version_info_reader_win.cpp)
target_link_libraries(version_info_reader PRIVATE version)
set_target_properties(version_info_reader PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/package-check)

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
