# The installed player. The program folder (executable, plugins/, themes/, the three text
# files) goes to LIBDIR/quorvel exactly as the build lays it out in bin/, because the
# program finds everything beside its executable; bin/quorvel is a relative symbolic link
# to it (the program resolves the link to find its folder). The desktop entry and the
# hicolor icons go where desktops look for them. Everything is relative to the prefix, so
# the installed tree works wherever it is put.
include(GNUInstallDirs)

set(QUORVEL_INSTALL_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/quorvel)

# The `quorvel` command is a small front; the full program beside it runs the player.
install(TARGETS quorvel quorvel_player RUNTIME DESTINATION ${QUORVEL_INSTALL_PROGRAM_DIR})
get_property(quorvel_plugin_targets GLOBAL PROPERTY QUORVEL_PLUGIN_TARGETS)
install(TARGETS ${quorvel_plugin_targets}
  LIBRARY DESTINATION ${QUORVEL_INSTALL_PROGRAM_DIR}/plugins)
# Libraries a plugin loads itself from a sub-folder of plugins/, where the host does not
# look for plugins (the FFmpeg plugin's backend).
get_property(quorvel_plugin_support_targets GLOBAL PROPERTY QUORVEL_PLUGIN_SUPPORT_TARGETS)
foreach(target ${quorvel_plugin_support_targets})
  get_target_property(subfolder ${target} QUORVEL_PLUGIN_SUBFOLDER)
  install(TARGETS ${target}
    LIBRARY DESTINATION ${QUORVEL_INSTALL_PROGRAM_DIR}/plugins/${subfolder})
endforeach()
install(FILES ${QUORVEL_BIN_DIR}/themes/mask.quorvel_theme
  DESTINATION ${QUORVEL_INSTALL_PROGRAM_DIR}/themes)
install(FILES
  ${QUORVEL_BIN_DIR}/license.txt
  ${QUORVEL_BIN_DIR}/changelog.txt
  ${QUORVEL_BIN_DIR}/documentation.txt
  DESTINATION ${QUORVEL_INSTALL_PROGRAM_DIR})

# bin/quorvel -> ../lib/quorvel/quorvel (or wherever LIBDIR is).
file(RELATIVE_PATH quorvel_link_target /prefix/${CMAKE_INSTALL_BINDIR}
  /prefix/${QUORVEL_INSTALL_PROGRAM_DIR}/quorvel)
install(CODE "
  set(bin_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bin_dir}\")
  file(REMOVE \"\${bin_dir}/quorvel\")
  file(CREATE_LINK \"${quorvel_link_target}\" \"\${bin_dir}/quorvel\" SYMBOLIC)
  message(STATUS \"Installing: \${bin_dir}/quorvel -> ${quorvel_link_target}\")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quorvel\")
")

install(FILES ${PROJECT_SOURCE_DIR}/desktop/quorvel.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${QUORVEL_ICON_DIR}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
