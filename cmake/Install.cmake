# Installing the desktop game the way Debian lays out games:
#   PREFIX/games/rollaway                     the game
#   PREFIX/bin/levelcheck, levelsolve          the level tools
#   PREFIX/share/games/rollaway/               levels and images
#   PREFIX/share/applications/, metainfo/      the menu entry and its AppStream data
#   PREFIX/share/icons/hicolor/NxN/apps/       the icon in six sizes (drawn by makeart)
#   PREFIX/share/man/man6, man5, man1          the manual pages
# `cmake --install BUILD --prefix P` and `make install PREFIX=P DESTDIR=D` use it.
include(GNUInstallDirs)

set(ROLLAWAY_INSTALL_GAMEDIR games CACHE STRING "Where the game goes, under the prefix")
set(ROLLAWAY_INSTALL_DATADIR ${CMAKE_INSTALL_DATAROOTDIR}/games/rollaway CACHE STRING
    "Where the game's levels and images go, under the prefix")
# The menu entry, the metadata and the desktop's icon name share this id.
set(ROLLAWAY_APP_ID io.github.rollaway)

# The installed game and level tools look for the data this far from their
# own folders.
file(RELATIVE_PATH ROLLAWAY_DATA_FROM_GAME /prefix/${ROLLAWAY_INSTALL_GAMEDIR} /prefix/${ROLLAWAY_INSTALL_DATADIR})
file(RELATIVE_PATH ROLLAWAY_DATA_FROM_TOOLS /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${ROLLAWAY_INSTALL_DATADIR})
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/app/imagefolders.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    ROLLAWAY_DATA_FROM_GAME="${ROLLAWAY_DATA_FROM_GAME}" ROLLAWAY_DATA_FROM_TOOLS="${ROLLAWAY_DATA_FROM_TOOLS}")

# The menu icons are drawn when building, not kept in the repository.
set(ROLLAWAY_ICON_SIZES 16 32 48 64 128 256)
set(ROLLAWAY_ICONS)
foreach(size ${ROLLAWAY_ICON_SIZES})
  list(APPEND ROLLAWAY_ICONS ${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps/rollaway.png)
endforeach()
add_custom_command(OUTPUT ${ROLLAWAY_ICONS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons
  COMMAND makeart --icons ${CMAKE_BINARY_DIR}/icons
  DEPENDS makeart
  COMMENT "Drawing the menu icons")
add_custom_target(rollaway_icons ALL DEPENDS ${ROLLAWAY_ICONS})

install(TARGETS rollaway RUNTIME DESTINATION ${ROLLAWAY_INSTALL_GAMEDIR})
install(TARGETS levelcheck levelsolve RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

file(GLOB ROLLAWAY_LEVELS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/level*.txt)
install(FILES ${ROLLAWAY_LEVELS}
  ${CMAKE_SOURCE_DIR}/data/texture17.bmp ${CMAKE_SOURCE_DIR}/data/tiles2.bmp
  ${CMAKE_SOURCE_DIR}/data/font.bmp ${CMAKE_SOURCE_DIR}/data/icon.bmp
  DESTINATION ${ROLLAWAY_INSTALL_DATADIR})

foreach(size ${ROLLAWAY_ICON_SIZES})
  install(FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps/rollaway.png
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The menu entry names the game by its full path, which is known only when
# installing: `cmake --install --prefix` may choose another prefix.
set(ROLLAWAY_DESKTOP_IN ${CMAKE_SOURCE_DIR}/desktop/${ROLLAWAY_APP_ID}.desktop.in)
set(ROLLAWAY_DESKTOP ${CMAKE_BINARY_DIR}/desktop/${ROLLAWAY_APP_ID}.desktop)
install(CODE "
  if(IS_ABSOLUTE \"${ROLLAWAY_INSTALL_GAMEDIR}\")
    set(ROLLAWAY_GAME \"${ROLLAWAY_INSTALL_GAMEDIR}/rollaway\")
  else()
    set(ROLLAWAY_GAME \"\${CMAKE_INSTALL_PREFIX}/${ROLLAWAY_INSTALL_GAMEDIR}/rollaway\")
  endif()
  configure_file(\"${ROLLAWAY_DESKTOP_IN}\" \"${ROLLAWAY_DESKTOP}\" @ONLY)
")
install(FILES ${ROLLAWAY_DESKTOP} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/${ROLLAWAY_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)

install(FILES ${CMAKE_SOURCE_DIR}/docs/man/rollaway.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/docs/man/levelcheck.1 ${CMAKE_SOURCE_DIR}/docs/man/levelsolve.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/docs/man/rollaway-levels.5 ${CMAKE_SOURCE_DIR}/docs/man/rollaway-records.5
  ${CMAKE_SOURCE_DIR}/docs/man/rollaway-runs.5 DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)

# The package test skips itself (77) where the packaging tools are missing,
# and builds the game once more: give it two of the jobs.
if(TEST desktop_package)
  set_tests_properties(desktop_package PROPERTIES SKIP_RETURN_CODE 77 PROCESSORS 2 TIMEOUT 600)
endif()
