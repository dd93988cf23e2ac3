# What every release package shares (the Debian package, the Windows archive, the web archive): their name and
# summary, and the one install component they hold. Included by cmake/native/packaging.cmake,
# cmake/windows/packaging.cmake and cmake/web/packaging.cmake, each of which then sets its generator and includes CPack.
set(LUMIFLARE_PACKAGE_NAME lumiflare)
set(LUMIFLARE_PACKAGE_COMPONENT lumiflare)
set(LUMIFLARE_PACKAGE_FILES_DIR ${CMAKE_BINARY_DIR}/package-files)

set(CPACK_PACKAGE_NAME ${LUMIFLARE_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "The Lumiflare developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D fireworks over reflecting water, as a screen saver")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
# Only what the install rules of the package's component put in; tools, tests and libraries built beside it never.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};${LUMIFLARE_PACKAGE_COMPONENT};/")
# The values reach CPack as they stand (quotes in the description included).
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package-output)
set(CPACK_STRIP_FILES ON)
# Directories made for the package: 0755 whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
