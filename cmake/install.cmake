# Installing and the Debian package.
#
# The game reads its cues from suoni/ beside its own program file, so the program and its cues
# share a private directory, lib/contarella, and bin/contarella is a launcher that finds that
# directory from its own place: the same tree works under any prefix.

include(GNUInstallDirs)

set(CONTARELLA_APP_ID it.contarella.Contarella)
set(CONTARELLA_PROGRAM_DIR lib/contarella)

# Qt's project set-up gives the program a run path of $ORIGIN/../lib; it links nothing of its
# own, so it keeps only the paths of libraries from outside the system's own directories.
set_target_properties(contarella PROPERTIES INSTALL_RPATH "" INSTALL_RPATH_USE_LINK_PATH ON)
install(TARGETS contarella RUNTIME DESTINATION ${CONTARELLA_PROGRAM_DIR})
install(FILES assets/suoni/Esatto.wav assets/suoni/no.wav
    DESTINATION ${CONTARELLA_PROGRAM_DIR}/suoni)

# Both ends are relative to the prefix, so the path between them holds whatever the prefix is.
file(RELATIVE_PATH CONTARELLA_LAUNCHER_TO_PROGRAM
    /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CONTARELLA_PROGRAM_DIR}/contarella)
configure_file(packaging/contarella.in ${CMAKE_BINARY_DIR}/packaging/contarella @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/packaging/contarella DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES assets/pictures/icon.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    RENAME ${CONTARELLA_APP_ID}.svg)
install(FILES packaging/${CONTARELLA_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/${CONTARELLA_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/contarella)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME contarella)
set(CPACK_PACKAGE_VENDOR Contarella)
set(CPACK_PACKAGE_CONTACT "Contarella <contarella@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "times table of 2 quiz game for children, in Italian")
set(CPACK_PACKAGE_DESCRIPTION [=[
Contarella asks schoolchildren questions of the times table of 2, one after
the other, for five minutes. It says whether each answer was right, plays a
short sound, and keeps count of the right and wrong answers. The best score
is kept as the record, with the name of the player who made it.

The game speaks Italian.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beside what dpkg-shlibdeps finds in the program's links: what it loads at run time, the X11
# platform plugin, the sound backend for PulseAudio and PipeWire desktops and the fonts it names;
# and the SVG library that draws every picture, named outright.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, libqt6svg6, libcanberra0, libcanberra-pulse, fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
