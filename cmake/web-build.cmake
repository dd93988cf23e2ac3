# Web configuration (Emscripten's toolchain file): the page in build/web/page (its files: src/web/CMakeLists.txt),
# drawn with WebGL 2 by the OpenGL renderer of src/gl over the portable core; and its browser cases
# (tests/e2e/web_page.py and web_manners.py, label web-e2e). No libpng, FreeType, fontconfig, X11 or GLX here (Debian's Emscripten has
# no ports): the renderer needs none of them, and the page's statistics lines are HTML.

# Debug information would make the page's files several times larger: none in the web build's default.
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -DNDEBUG")
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -DNDEBUG")

# The page (src/web) over the renderer (src/gl) and the portable libraries. The page's folder: exactly the files a
# browser is served (scripts/run --web serves it, the web archive holds it).
set(LUMIFLARE_PAGE_DIR ${CMAKE_BINARY_DIR}/page)
add_subdirectory(${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/src)

# The browser cases: Debian's Chromium driven by puppeteer-core (tests/e2e/web), installed with `npm ci` by
# scripts/test. The agreement case compares with the native build's hack.
find_program(LUMIFLARE_PYTHON3 python3 REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(LUMIFLARE_NATIVE_BUILD_DIR ${CMAKE_SOURCE_DIR}/build/native CACHE PATH
    "The native build tree whose lumiflare the web agreement case compares with the page")
include(${CMAKE_SOURCE_DIR}/cmake/e2e_cases.cmake)
lumiflare_add_e2e_cases(FILE ${CMAKE_SOURCE_DIR}/tests/e2e/web_page.py PREFIX web-e2e GROUP page
                        ENVIRONMENT "LUMIFLARE_WEB_PAGE=${LUMIFLARE_PAGE_DIR}"
                        "LUMIFLARE_E2E_WORK=${CMAKE_BINARY_DIR}/e2e"
                        "LUMIFLARE_LINUX_HACK=${LUMIFLARE_NATIVE_BUILD_DIR}/lumiflare"
                        "LUMIFLARE_E2E_BIN=${LUMIFLARE_NATIVE_BUILD_DIR}/e2e/bin")
# The page as a screen saver in Chromium and Firefox: opened any way, its keys and manners, offline, installable.
lumiflare_add_e2e_cases(FILE ${CMAKE_SOURCE_DIR}/tests/e2e/web_manners.py PREFIX web-e2e GROUP manners
                        ENVIRONMENT "LUMIFLARE_WEB_PAGE=${LUMIFLARE_PAGE_DIR}"
                        "LUMIFLARE_E2E_WORK=${CMAKE_BINARY_DIR}/e2e"
                        "LUMIFLARE_LINUX_HACK=${LUMIFLARE_NATIVE_BUILD_DIR}/lumiflare"
                        "LUMIFLARE_E2E_BIN=${LUMIFLARE_NATIVE_BUILD_DIR}/e2e/bin")

include(${CMAKE_SOURCE_DIR}/cmake/web/packaging.cmake)
