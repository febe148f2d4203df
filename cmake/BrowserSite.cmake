# cmake -DSITE=DIR -DTEMPLATE=FILE [-DKEEP=NAMES] [-DLAZY=NAMES] -P BrowserSite.cmake
#
# Finishes the folder to publish: removes what is not one of the page's
# files (KEEP, when given; a file dropped from the page must not linger),
# then writes DIR/service-worker.js from TEMPLATE with the list of every
# file in DIR and a version made from all their contents. The files named
# in LAZY are listed apart (LAZY_FILES): the page fetches them only when
# they are needed, and the worker keeps them from then on.
cmake_minimum_required(VERSION 3.16)
if(NOT SITE OR NOT TEMPLATE)
  message(FATAL_ERROR "usage: cmake -DSITE=DIR -DTEMPLATE=FILE [-DKEEP=NAMES] -P BrowserSite.cmake")
endif()
file(GLOB present RELATIVE ${SITE} ${SITE}/*)
if(KEEP)
  foreach(name ${present})
    if(NOT name IN_LIST KEEP AND NOT name STREQUAL "service-worker.js")
      file(REMOVE_RECURSE ${SITE}/${name})
    endif()
  endforeach()
  file(GLOB present RELATIVE ${SITE} ${SITE}/*)
endif()
list(REMOVE_ITEM present service-worker.js)
list(SORT present)
set(contents "")
set(FILES "")
set(LAZY_FILES "")
foreach(name ${present})
  # The names go into the worker's script as they are.
  if(NOT name MATCHES "^[A-Za-z0-9._-]+$")
    message(FATAL_ERROR "BrowserSite: ${name}: a page file's name may hold only letters, digits, '.', '_' and '-'")
  endif()
  file(SHA256 ${SITE}/${name} digest)
  string(APPEND contents "${name} ${digest}\n")
  if(name IN_LIST LAZY)
    if(LAZY_FILES)
      string(APPEND LAZY_FILES ", ")
    endif()
    string(APPEND LAZY_FILES "'${name}'")
  else()
    if(FILES)
      string(APPEND FILES ", ")
    endif()
    string(APPEND FILES "'${name}'")
  endif()
endforeach()
file(READ ${TEMPLATE} template)
string(APPEND contents "${template}")
string(SHA256 VERSION "${contents}")
string(SUBSTRING ${VERSION} 0 16 VERSION)
# Written only when it changes, so an unchanged build stays unchanged.
configure_file(${TEMPLATE} ${SITE}/service-worker.js @ONLY)
