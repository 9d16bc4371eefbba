# Installing: the programs in bin/, the media modules in a private folder
# that the program finds from its own place, the tour and the example in
# share/lessonloom/, documents, manual pages, completions and the desktop
# entry. Every path below is relative to the prefix, so any prefix and a
# DESTDIR staging folder work.
include(GNUInstallDirs)

set(LL_INSTALL_MODULEDIR "lib/lessonloom" CACHE STRING "where the media modules go, under the prefix")
set(LL_INSTALL_PKGDATADIR "${CMAKE_INSTALL_DATADIR}/lessonloom")
set(LL_INSTALL_DOCDIR "${CMAKE_INSTALL_DATADIR}/doc/lessonloom")

# The program looks for its modules and its tour this far from its own
# folder.
file(RELATIVE_PATH LL_MODULES_FROM_BIN "/${CMAKE_INSTALL_BINDIR}" "/${LL_INSTALL_MODULEDIR}")
file(RELATIVE_PATH LL_TOUR_FROM_BIN "/${CMAKE_INSTALL_BINDIR}" "/${LL_INSTALL_PKGDATADIR}/tour")
set(LL_TOUR_BUILD_DIR "${CMAKE_BINARY_DIR}/tour")
target_compile_definitions(ll_host_modules PRIVATE
  LL_MODULE_INSTALL_DIR="${LL_MODULES_FROM_BIN}"
  LL_TOUR_INSTALL_DIR="${LL_TOUR_FROM_BIN}"
  LL_TOUR_BUILD_DIR="${LL_TOUR_BUILD_DIR}"
  LL_PROGRAM_BUILD_DIR="$<TARGET_FILE_DIR:lessonloom>")

# loomer export html finds the player page this far from its own folder,
# then under the prefix; the build folder's page only when the program runs
# where it was built.
file(RELATIVE_PATH LL_PAGE_FROM_BIN "/${CMAKE_INSTALL_BINDIR}" "/${LL_INSTALL_PKGDATADIR}/player.html")
target_compile_definitions(ll_loomer PRIVATE
  LL_PAGE_FROM_BIN="${LL_PAGE_FROM_BIN}"
  LL_PAGE_INSTALL_PATH="${CMAKE_INSTALL_PREFIX}/${LL_INSTALL_PKGDATADIR}/player.html"
  LL_LOOMER_BUILD_DIR="$<TARGET_FILE_DIR:loomer>")

# The tour, built into runtime files with the loomer just built; the folder
# is made afresh so that no section file of an older build is left in it.
set(LL_TOUR_STAMP "${CMAKE_BINARY_DIR}/tour.stamp")
add_custom_command(OUTPUT ${LL_TOUR_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${LL_TOUR_BUILD_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${LL_TOUR_BUILD_DIR}
  COMMAND $<TARGET_FILE:loomer> build ${CMAKE_SOURCE_DIR}/samples/demo/demo.toml -o ${LL_TOUR_BUILD_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/samples/demo/demo.toml
          ${CMAKE_SOURCE_DIR}/samples/demo/interpreter ${LL_TOUR_BUILD_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${LL_TOUR_STAMP}
  DEPENDS loomer ${CMAKE_SOURCE_DIR}/samples/demo/demo.toml ${CMAKE_SOURCE_DIR}/samples/demo/interpreter
  COMMENT "Building the tour" VERBATIM)
add_custom_target(ll_tour ALL DEPENDS ${LL_TOUR_STAMP})
if(LL_PLAY_ONLY)
  # Nothing to install: the player finds its modules and the tour in the
  # build folder.
  return()
endif()

# Manual pages: scdoc sources with the version filled in, gzipped as the
# system keeps them.
find_program(LL_SCDOC scdoc REQUIRED)
find_program(LL_GZIP gzip REQUIRED)
set(LL_MAN_DIR "${CMAKE_BINARY_DIR}/man")
set(LL_MAN_PAGES lessonloom.1 loomer.1 lessonloom-source.5)
set(LL_MAN_OUTPUTS "")
foreach(page ${LL_MAN_PAGES})
  configure_file(${CMAKE_SOURCE_DIR}/docs/man/${page}.scd ${LL_MAN_DIR}/${page}.scd @ONLY)
  add_custom_command(OUTPUT ${LL_MAN_DIR}/${page}.gz
    COMMAND ${CMAKE_COMMAND} -DSCDOC=${LL_SCDOC} -DGZIP=${LL_GZIP} -DIN=${LL_MAN_DIR}/${page}.scd
            -DOUT=${LL_MAN_DIR}/${page} -P ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
    DEPENDS ${LL_MAN_DIR}/${page}.scd ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
    COMMENT "Manual page ${page}" VERBATIM)
  list(APPEND LL_MAN_OUTPUTS ${LL_MAN_DIR}/${page}.gz)
  string(REGEX REPLACE ".*\\." "" section ${page})
  install(FILES ${LL_MAN_DIR}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(ll_man ALL DEPENDS ${LL_MAN_OUTPUTS})

# The icon: drawn as SVG, rendered to the sizes desktops ask for.
find_program(LL_RSVG rsvg-convert REQUIRED)
set(LL_ICON_SVG ${CMAKE_SOURCE_DIR}/desktop/lessonloom.svg)
set(LL_ICON_SIZES 16 22 24 32 48 64 128 256)
set(LL_ICON_OUTPUTS "")
foreach(size ${LL_ICON_SIZES})
  set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/lessonloom.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND ${LL_RSVG} -w ${size} -h ${size} -o ${png} ${LL_ICON_SVG}
    DEPENDS ${LL_ICON_SVG} COMMENT "Icon ${size}x${size}" VERBATIM)
  list(APPEND LL_ICON_OUTPUTS ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(ll_icons ALL DEPENDS ${LL_ICON_OUTPUTS})
install(FILES ${LL_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The programs and their modules.
install(TARGETS lessonloom loomer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS lessonloom-sdl lessonloom-pictures lessonloom-video lessonloom-handouts LIBRARY DESTINATION ${LL_INSTALL_MODULEDIR})

# The tour (runtime files, source, interpreter) and the example source.
install(DIRECTORY ${LL_TOUR_BUILD_DIR}/ DESTINATION ${LL_INSTALL_PKGDATADIR}/tour USE_SOURCE_PERMISSIONS)
install(FILES ${CMAKE_SOURCE_DIR}/samples/example/example.toml DESTINATION ${LL_INSTALL_PKGDATADIR}/example)

# Documents, with the copyright file and the change log Debian looks for.
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${LL_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${LL_INSTALL_DOCDIR}/docs PATTERN man EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${LL_INSTALL_DOCDIR})
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${LL_GZIP} -9nkf ${CMAKE_BINARY_DIR}/packaging/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog VERBATIM)
add_custom_target(ll_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${LL_INSTALL_DOCDIR})

# Shell completions, where each shell looks. zsh reads vendor completions
# under /usr and site functions elsewhere; the prefix is only known when
# installing (the package installs under /usr whatever the build's prefix).
set(LL_COMPLETIONS ${CMAKE_SOURCE_DIR}/completions)
install(FILES ${LL_COMPLETIONS}/lessonloom.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
  RENAME lessonloom)
install(FILES ${LL_COMPLETIONS}/lessonloom.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
  RENAME loomer)
install(FILES ${LL_COMPLETIONS}/lessonloom.fish ${LL_COMPLETIONS}/loomer.fish
  DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(ll_zsh_dir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions\")
  else()
    set(ll_zsh_dir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/zsh/site-functions\")
  endif()
  file(INSTALL DESTINATION \"\${ll_zsh_dir}\" TYPE FILE FILES
    \"${LL_COMPLETIONS}/_lessonloom\" \"${LL_COMPLETIONS}/_loomer\")
")

# Opening runtime files from the desktop: the entry for the window host and
# the file type of a runtime file's first section.
install(FILES ${CMAKE_SOURCE_DIR}/desktop/lessonloom.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/lessonloom.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
# What software centres show of it (AppStream).
install(FILES ${CMAKE_SOURCE_DIR}/desktop/io.github.lessonloom.Lessonloom.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Installed straight onto this system (no DESTDIR, as a package's files are
# staged), the file manager learns the new file type and entry at once; a
# package leaves this to the system's own triggers.
install(CODE "
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    find_program(ll_update_mime update-mime-database)
    find_program(ll_update_desktop update-desktop-database)
    if(ll_update_mime)
      execute_process(COMMAND \${ll_update_mime} \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/mime\")
    endif()
    if(ll_update_desktop)
      execute_process(COMMAND \${ll_update_desktop} -q \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
    endif()
  endif()
")

# The web player page, when it has been built (make web): loomer export html
# finds it in the package's data folder beside an installed loomer.
install(FILES ${LL_WEB_BUILD_DIR}/player.html DESTINATION ${LL_INSTALL_PKGDATADIR} OPTIONAL)
