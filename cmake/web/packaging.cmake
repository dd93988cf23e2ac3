# The web release archive, lumiflare-<version>-web.zip: the page's folder as scripts/run --web serves it, ready for
# any static host or to open from the file system, and the licence, all at the top of the archive (scripts/package
# runs CPack; tests/packages/check_packages.py checks it).
include(${CMAKE_SOURCE_DIR}/cmake/packaging-common.cmake)

install(DIRECTORY ${LUMIFLARE_PAGE_DIR}/ DESTINATION . COMPONENT ${LUMIFLARE_PACKAGE_COMPONENT})
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT ${LUMIFLARE_PACKAGE_COMPONENT})

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME ${LUMIFLARE_PACKAGE_NAME}-${PROJECT_VERSION}-web)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES OFF)  # nothing native to strip
include(CPack)
