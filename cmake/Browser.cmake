# The browser build: the game compiled to WebAssembly by emscripten, whose own
# SDL 1.2 (built in, -sUSE_SDL=1 by default) keeps surfaces in canvases. It
# makes the game alone, with its data packed beside it, and the page from web/,
# all in site/: the folder to publish, which holds the page's files and
# nothing else.

set(ROLLAWAY_PLATFORM browser CACHE STRING "The machine the game is built for: desktop, handset or browser" FORCE)
# Tests, benchmarks and fuzz targets run on the machine that builds.
set(ROLLAWAY_TESTS OFF)
set(ROLLAWAY_BENCH OFF)
set(ROLLAWAY_FUZZ OFF)
set(ROLLAWAY_SANITIZE OFF)

# Stands in for the desktop's pkg-config SDL: emcc brings SDL's headers and
# library itself.
add_library(PkgConfig::SDL INTERFACE IMPORTED)
# The page is downloaded: the game's code is made small rather than fast
# (-Oz after the build type's -O3 wins). It computes the same, float for float.
add_compile_options(-Oz)
add_link_options(-Oz)
# Bulk memory: memcpy and memset become one instruction each (the small
# libc's are byte loops), for every tile row and the texture's move.
add_compile_options(-mbulk-memory)
add_link_options(-mbulk-memory)
# The SSE2 rows of the tunnel and the text, as 128-bit WebAssembly SIMD:
# emscripten translates the SSE2 intrinsics, and the bits are the same.
option(ROLLAWAY_WEB_SIMD "Build the page's SSE2 paths as WebAssembly SIMD" ON)
if(ROLLAWAY_WEB_SIMD)
  add_compile_options(-msimd128 -msse2)
  add_link_options(-msimd128)
endif()
# SDL 1.2 names the browser's SDL headers leave out.
add_compile_options("SHELL:-include ${CMAKE_SOURCE_DIR}/src/app/browser_sdl.h")

# rollaway_browser_page(TARGET TOOL_SOURCES): links TARGET as site/rollaway.js
# + rollaway.wasm + rollaway.data, copies the page's files beside them and
# writes the service worker that keeps them all. The tools are left out of the
# default build.
function(rollaway_browser_page target tools)
  foreach(src ${tools})
    get_filename_component(name ${src} NAME_WE)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
  endforeach()

  # The game reads its files from the working folder, the root of the
  # browser's file system. Only what the game reads goes in.
  # (the window's icon.bmp is the desktop's: a page has its own icons.)
  file(GLOB data_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/level*.txt)
  list(APPEND data_files ${CMAKE_SOURCE_DIR}/data/texture17.bmp ${CMAKE_SOURCE_DIR}/data/tiles2.bmp
    ${CMAKE_SOURCE_DIR}/data/font.bmp)
  set(preload)
  foreach(file ${data_files})
    get_filename_component(name ${file} NAME)
    list(APPEND preload "SHELL:--preload-file ${file}@/${name}")
  endforeach()

  set(site ${CMAKE_BINARY_DIR}/site)
  set_target_properties(${target} PROPERTIES SUFFIX ".js" LINK_DEPENDS "${data_files}"
    RUNTIME_OUTPUT_DIRECTORY ${site})
  target_link_options(${target} PRIVATE
    ${preload}
    -sENVIRONMENT=web
    -sALLOW_MEMORY_GROWTH=1
    # The images are read by the game's own reader (src/render/bmp.h), not
    # by its SDL's: no stb_image, nothing of it exported.
    "-sEXPORTED_FUNCTIONS=_main,_malloc,_free"
    # Only the page calls the levels it hands over (browser_levels.cpp) and
    # the level editor's reading and cells (browser_editor.cpp).
    "SHELL:-Wl,--undefined=rollawayPlayLevel" "SHELL:-Wl,--undefined=rollawayReadEditorLevel")

  file(GLOB page_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*.html ${CMAKE_SOURCE_DIR}/web/*.css
    ${CMAKE_SOURCE_DIR}/web/*.js ${CMAKE_SOURCE_DIR}/web/*.webmanifest ${CMAKE_SOURCE_DIR}/web/*.png
    ${CMAKE_SOURCE_DIR}/web/*.svg)
  # The page's scripts and styles go out made small by Debian's uglifyjs
  # (scripts/install-deps), offline; without it they are copied as they are.
  find_program(ROLLAWAY_NODE NAMES node nodejs)
  find_program(ROLLAWAY_UGLIFYJS uglifyjs)
  set(minify)
  if(ROLLAWAY_NODE AND ROLLAWAY_UGLIFYJS)
    set(minify ${ROLLAWAY_NODE} ${CMAKE_SOURCE_DIR}/scripts/minify-page.cjs)
    # The game's own glue too, whose names emscripten leaves long.
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${minify} ${site}/rollaway.js ${site}/rollaway.js VERBATIM)
  else()
    message(WARNING "uglifyjs is missing (scripts/install-deps): the page is published unminified")
  endif()
  set(copied)
  set(keep rollaway.js rollaway.wasm rollaway.data)
  # The page's deferred scripts, as index.html names them (one job each),
  # are served minified as one file, page.js: each gzipped on its own would
  # cost more than the first load may grow (scripts/minify-page.cjs).
  set(bundled)
  if(minify)
    set(page ${CMAKE_SOURCE_DIR}/web/index.html)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${page})
    file(STRINGS ${page} tags REGEX "<script src=\"[^\"]+\" defer></script>")
    set(sources)
    foreach(tag ${tags})
      string(REGEX REPLACE ".*<script src=\"([^\"]+)\" defer></script>.*" "\\1" name "${tag}")
      list(APPEND bundled ${name})
      list(APPEND sources ${CMAKE_SOURCE_DIR}/web/${name})
    endforeach()
    add_custom_command(OUTPUT ${site}/page.js
      COMMAND ${minify} --bundle ${page} ${site}/page.js
      DEPENDS ${page} ${sources} ${CMAKE_SOURCE_DIR}/scripts/minify-page.cjs VERBATIM)
    list(APPEND copied ${site}/page.js)
    list(APPEND keep page.js)
  endif()
  foreach(file ${page_files})
    get_filename_component(name ${file} NAME)
    get_filename_component(ext ${file} EXT)
    if(name IN_LIST bundled)
      continue()
    endif()
    if(minify AND ext MATCHES "^\\.(html|css|js)$")
      set(make ${minify} ${file} ${site}/${name})
    else()
      set(make ${CMAKE_COMMAND} -E copy_if_different ${file} ${site}/${name})
    endif()
    add_custom_command(OUTPUT ${site}/${name}
      COMMAND ${make}
      DEPENDS ${file} ${CMAKE_SOURCE_DIR}/scripts/minify-page.cjs VERBATIM)
    list(APPEND copied ${site}/${name})
    list(APPEND keep ${name})
  endforeach()
  # The service worker's template, made small too, its @NAME@ places kept.
  set(worker ${CMAKE_SOURCE_DIR}/web/service-worker.js.in)
  if(minify)
    set(worker ${CMAKE_BINARY_DIR}/service-worker.js.in)
    add_custom_command(OUTPUT ${worker}
      COMMAND ${minify} ${CMAKE_SOURCE_DIR}/web/service-worker.js.in ${worker}
      DEPENDS ${CMAKE_SOURCE_DIR}/web/service-worker.js.in ${CMAKE_SOURCE_DIR}/scripts/minify-page.cjs VERBATIM)
    list(APPEND copied ${worker})
  endif()
  add_custom_target(rollaway_page ALL DEPENDS ${copied})
  # The level editor's files are fetched when it is first opened, and the
  # sound's worklet at the first tap or key, and kept from then on (LAZY),
  # not with the rest at the first visit.
  # Runs on every build, after the game and the page: the worker's list and
  # version always follow what the folder holds.
  add_custom_target(rollaway_site ALL
    COMMAND ${CMAKE_COMMAND} -DSITE=${site} -DTEMPLATE=${worker}
      "-DKEEP=${keep}" "-DLAZY=editor.js;editor.css;sound-worklet.js" -P ${CMAKE_SOURCE_DIR}/cmake/BrowserSite.cmake
    VERBATIM)
  add_dependencies(rollaway_site ${target} rollaway_page)
endfunction()
