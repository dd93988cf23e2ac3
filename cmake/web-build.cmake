# Web configuration (Emscripten's toolchain file): the page in build/web, index.html, lumiflare.js and
# lumiflare.wasm, drawn with WebGL 2 by the OpenGL renderer of src/gl over the portable core; and its browser cases
# (tests/e2e/web_page.py, label web-e2e). Of src/gl it compiles the renderer and its portable parts, not the PNG
# writer or the FreeType glyphs: no libpng, FreeType, fontconfig, X11 or GLX here (Debian's Emscripten has no ports).
# The page's statistics lines are HTML.

# Debug information would make the page's files several times larger: none in the web build's default.
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -DNDEBUG")
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -DNDEBUG")

add_library(lumiflare_portable STATIC ${LUMIFLARE_PORTABLE_SOURCES})
target_include_directories(lumiflare_portable PUBLIC ${CMAKE_SOURCE_DIR}/src)

include(${CMAKE_SOURCE_DIR}/cmake/embedded_resources.cmake)
file(GLOB LUMIFLARE_WEB_GL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/gl/*.cpp)

file(GLOB LUMIFLARE_WEB_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/web/*_web.cpp)

add_executable(lumiflare ${LUMIFLARE_WEB_GL_SOURCES} ${LUMIFLARE_WEB_SOURCES} ${LUMIFLARE_EMBEDDED_CPP})
target_link_libraries(lumiflare PRIVATE lumiflare_portable)
set_target_properties(lumiflare PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# WebGL 2 only; the memory grows if it must (the show needs a few MiB); no file system, the page's own HTML.
target_link_options(lumiflare PRIVATE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sENVIRONMENT=web
                    -sALLOW_MEMORY_GROWTH=1 -sFILESYSTEM=0 -sEXPORTED_FUNCTIONS=_main,_lumiflare_frames_drawn
                    -sHTML5_SUPPORT_DEFERRING_USER_SENSITIVE_REQUESTS=0)

add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/index.html
                   COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/src/web/index.html
                           ${CMAKE_BINARY_DIR}/index.html
                   DEPENDS ${CMAKE_SOURCE_DIR}/src/web/index.html COMMENT "The page's HTML" VERBATIM)
add_custom_target(lumiflare_page ALL DEPENDS ${CMAKE_BINARY_DIR}/index.html lumiflare)

# The browser cases: Debian's Chromium driven by puppeteer-core (tests/e2e/web), installed with `npm ci` by
# scripts/test. The agreement case compares with the native build's hack.
find_program(LUMIFLARE_PYTHON3 python3 REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(LUMIFLARE_NATIVE_BUILD_DIR ${CMAKE_SOURCE_DIR}/build/native CACHE PATH
    "The native build tree whose lumiflare the web agreement case compares with the page")
include(${CMAKE_SOURCE_DIR}/cmake/e2e_cases.cmake)
lumiflare_add_e2e_cases(FILE ${CMAKE_SOURCE_DIR}/tests/e2e/web_page.py PREFIX web-e2e GROUP page
                        ENVIRONMENT "LUMIFLARE_WEB_PAGE=${CMAKE_BINARY_DIR}"
                        "LUMIFLARE_E2E_WORK=${CMAKE_BINARY_DIR}/e2e"
                        "LUMIFLARE_LINUX_HACK=${LUMIFLARE_NATIVE_BUILD_DIR}/lumiflare"
                        "LUMIFLARE_E2E_BIN=${LUMIFLARE_NATIVE_BUILD_DIR}/e2e/bin")

include(${CMAKE_SOURCE_DIR}/cmake/web/packaging.cmake)
