# The Linux program `lumiflare`: the portable core drawn with OpenGL 3.3 core (GLX, libepoxy) in an X11 window.
# src/gl and src/x11 hold it. Files there ending in _gl.cpp call OpenGL, those ending in _x11.cpp call Xlib or GLX;
# the others call neither and form lumiflare_linux_core, which the native suite "linux" links.
find_package(PkgConfig REQUIRED)
# The core: libpng for the screenshot, FreeType and fontconfig for the overlay's glyphs. The program: Xlib, GLX
# (libGL) and libepoxy for the GL entry points.
pkg_check_modules(LUMIFLARE_LINUX_CORE_DEPS REQUIRED IMPORTED_TARGET libpng freetype2 fontconfig)
pkg_check_modules(LUMIFLARE_LINUX_DRAW_DEPS REQUIRED IMPORTED_TARGET x11 gl epoxy)

include(${CMAKE_SOURCE_DIR}/cmake/embedded_resources.cmake)

file(GLOB LUMIFLARE_LINUX_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/gl/*.cpp ${CMAKE_SOURCE_DIR}/src/x11/*.cpp)
set(LUMIFLARE_LINUX_CORE_SOURCES ${LUMIFLARE_LINUX_SOURCES})
list(FILTER LUMIFLARE_LINUX_CORE_SOURCES EXCLUDE REGEX "_(gl|x11)\\.cpp$")
set(LUMIFLARE_LINUX_DRAW_SOURCES ${LUMIFLARE_LINUX_SOURCES})
list(FILTER LUMIFLARE_LINUX_DRAW_SOURCES INCLUDE REGEX "_(gl|x11)\\.cpp$")

add_library(lumiflare_linux_core STATIC ${LUMIFLARE_LINUX_CORE_SOURCES} ${LUMIFLARE_EMBEDDED_CPP})
target_include_directories(lumiflare_linux_core PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(lumiflare_linux_core PUBLIC lumiflare_portable PkgConfig::LUMIFLARE_LINUX_CORE_DEPS)

add_executable(lumiflare ${LUMIFLARE_LINUX_DRAW_SOURCES})
target_link_libraries(lumiflare PRIVATE lumiflare_linux_core PkgConfig::LUMIFLARE_LINUX_DRAW_DEPS)

if(TARGET native_linux_tests)
  target_link_libraries(native_linux_tests PRIVATE lumiflare_linux_core)
endif()
