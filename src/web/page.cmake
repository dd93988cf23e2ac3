# The page's folder, build/web/page: exactly the files a browser is served (scripts/run --web serves this folder,
# the web archive holds it): index.html, page_manners.js, lumiflare.js (the program, its WebAssembly inlined, so
# that the page runs opened from the file system too, where browsers refuse to fetch a .wasm), the manifest, the
# icons (drawn by tools/make_artwork.py) and service_worker.js (written last, with a digest of the others).
set(LUMIFLARE_PAGE_DIR ${CMAKE_BINARY_DIR}/page)
set_target_properties(lumiflare PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${LUMIFLARE_PAGE_DIR})
# WebGL 2 only; the memory grows if it must (the show needs a few MiB); no file system, the page's own HTML.
target_link_options(lumiflare PRIVATE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sENVIRONMENT=web
                    -sALLOW_MEMORY_GROWTH=1 -sFILESYSTEM=0 -sSINGLE_FILE=1
                    -sEXPORTED_FUNCTIONS=_main,_lumiflare_frames_drawn,_lumiflare_set_paused
                    -sHTML5_SUPPORT_DEFERRING_USER_SENSITIVE_REQUESTS=0)

set(page_sources index.html page_manners.js manifest.webmanifest)
set(page_outputs "")
foreach(name IN LISTS page_sources)
  add_custom_command(OUTPUT ${LUMIFLARE_PAGE_DIR}/${name}
                     COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/${name} ${LUMIFLARE_PAGE_DIR}/${name}
                     DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${name} COMMENT "The page's ${name}" VERBATIM)
  list(APPEND page_outputs ${LUMIFLARE_PAGE_DIR}/${name})
endforeach()

find_program(LUMIFLARE_PYTHON3 python3 REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(page_icons ${LUMIFLARE_PAGE_DIR}/icon-192.png ${LUMIFLARE_PAGE_DIR}/icon-512.png)
add_custom_command(OUTPUT ${page_icons}
                   COMMAND ${LUMIFLARE_PYTHON3} ${CMAKE_SOURCE_DIR}/tools/make_artwork.py --web-icons
                           ${LUMIFLARE_PAGE_DIR}
                   DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_artwork.py COMMENT "The page's icons" VERBATIM)

set(page_files index.html page_manners.js lumiflare.js manifest.webmanifest icon-192.png icon-512.png)
list(JOIN page_files "," page_file_list)
add_custom_command(OUTPUT ${LUMIFLARE_PAGE_DIR}/service_worker.js
                   COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${CMAKE_CURRENT_LIST_DIR}/service_worker.js.in
                           -DPAGE_DIR=${LUMIFLARE_PAGE_DIR} -DFILES=${page_file_list}
                           -DOUTPUT=${LUMIFLARE_PAGE_DIR}/service_worker.js
                           -P ${CMAKE_CURRENT_LIST_DIR}/write_service_worker.cmake
                   DEPENDS ${CMAKE_CURRENT_LIST_DIR}/service_worker.js.in
                           ${CMAKE_CURRENT_LIST_DIR}/write_service_worker.cmake ${page_outputs} ${page_icons} lumiflare
                   COMMENT "The page's service worker" VERBATIM)
add_custom_target(lumiflare_page ALL DEPENDS ${page_outputs} ${page_icons} ${LUMIFLARE_PAGE_DIR}/service_worker.js)
