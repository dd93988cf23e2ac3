# Writes the page's service worker (cmake -P): service_worker.js.in with the page's files and the version of the
# page, a digest of those files' contents, so that any change to any of them is a new version with a cache of its own.
# Anything else in the folder (a file an earlier build wrote) is removed: the folder holds the page and only it.
#   -DTEMPLATE=service_worker.js.in -DPAGE_DIR=build/web/page -DFILES=index.html,lumiflare.js,... -DOUTPUT=...
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" files "${FILES}")
set(digests "")
set(quoted "")
foreach(name IN LISTS files)
  file(SHA256 "${PAGE_DIR}/${name}" digest)
  string(APPEND digests "${name} ${digest}\n")
  list(APPEND quoted "'${name}'")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING "${version}" 0 16 LUMIFLARE_PAGE_VERSION)
list(JOIN quoted ", " LUMIFLARE_PAGE_FILES)
file(GLOB present RELATIVE "${PAGE_DIR}" "${PAGE_DIR}/*")
foreach(name IN LISTS present)
  if(NOT name IN_LIST files AND NOT name STREQUAL "service_worker.js")
    file(REMOVE_RECURSE "${PAGE_DIR}/${name}")
  endif()
endforeach()
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
