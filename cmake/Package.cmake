# The Debian package (make deb): CPack's DEB generator over the install
# rules, under /usr. The dependencies come from the programs' and modules'
# shared libraries (dpkg-shlibdeps), the version from project().
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lessonloom)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGE_CONTACT "Lessonloom developers <lessonloom@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "player for text-screen presentations of PC programs")
# The long description, below the summary CPack puts first: paragraphs
# of plain lines, which CPack indents for the control file.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Lessonloom plays text-screen presentations (tutorials, demonstrations and
prototypes of PC programs) from their runtime files: 80x25 frames with
transitions, tunes, typed text, timed and key waits, menus that branch
across files, hot keys, subprograms, scripted entry fields and frames that
run commands. It plays them in a terminal, in a window with the PC's font
and speaker sound, or headless in virtual time for tests and automation.

The loomer tool builds presentations from plain text sources, and lists,
checks, takes apart and exports runtime files. A tour of the player is
included.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window host takes the PC's 8x16 glyphs from the console fonts.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "console-setup-linux")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
