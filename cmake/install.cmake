# Installing.
#
# The game reads its cues from suoni/ beside its own program file, so the program and its cues
# share a private directory and the command players run is a launcher that finds that directory
# from its own place: the same tree works under any prefix and can be moved as a whole. The
# layout is the one of Debian's games (<prefix>/games and <prefix>/lib/games/contarella); both
# directories are relative to the prefix.

set(CONTARELLA_APP_ID it.contarella.Contarella)
set(CONTARELLA_INSTALL_BINDIR games
    CACHE STRING "Directory of the contarella command, relative to the prefix")
set(CONTARELLA_INSTALL_PROGRAMDIR lib/games/contarella
    CACHE STRING "Directory of the program and its sound cues, relative to the prefix")
foreach(dir CONTARELLA_INSTALL_BINDIR CONTARELLA_INSTALL_PROGRAMDIR)
    if(IS_ABSOLUTE "${${dir}}")
        message(FATAL_ERROR "${dir} is '${${dir}}': it must be relative to the prefix, "
            "so that the launcher finds the program wherever the tree is installed")
    endif()
endforeach()

# Qt's project set-up gives the program a run path of $ORIGIN/../lib; it links nothing of its
# own, so it keeps only the paths of libraries from outside the system's own directories.
set_target_properties(contarella PROPERTIES INSTALL_RPATH "" INSTALL_RPATH_USE_LINK_PATH ON)
install(TARGETS contarella RUNTIME DESTINATION ${CONTARELLA_INSTALL_PROGRAMDIR})
# The record keeper beside the game, which finds it there, and what makes the machine's record
# folder. Installed by root on a system with a games group, to the prefix the build was
# configured for (whose folder the keeper holds) and without DESTDIR (a package build: the
# package sets both up itself), the keeper is made setgid games and the folder made; otherwise the keeper is a plain program, which the game does not use, and the record
# stays per account.
install(TARGETS recordkeeper RUNTIME DESTINATION ${CONTARELLA_INSTALL_PROGRAMDIR})
install(PROGRAMS packaging/recordfolder.sh DESTINATION ${CONTARELLA_INSTALL_PROGRAMDIR}
    RENAME recordfolder)
install(CODE "
    set(keeper \"\${CMAKE_INSTALL_PREFIX}/${CONTARELLA_INSTALL_PROGRAMDIR}/recordkeeper\")
    execute_process(COMMAND id -u OUTPUT_VARIABLE user OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND getent group games RESULT_VARIABLE no_games OUTPUT_QUIET)
    if(\"\$ENV{DESTDIR}\" STREQUAL \"\" AND user STREQUAL 0 AND no_games EQUAL 0
            AND \"\${CMAKE_INSTALL_PREFIX}\" STREQUAL \"${CMAKE_INSTALL_PREFIX}\")
        message(STATUS \"Making the keeper setgid games and ${CONTARELLA_SHARED_RECORD_DIR}\")
        execute_process(COMMAND chgrp games \"\${keeper}\" COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND chmod 2755 \"\${keeper}\" COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/packaging/recordfolder.sh
            ${CONTARELLA_SHARED_RECORD_DIR} COMMAND_ERROR_IS_FATAL ANY)
    else()
        message(STATUS \"The record stays per account: only root makes the machine's record\")
    endif()
")
install(FILES assets/suoni/Esatto.wav assets/suoni/no.wav
    DESTINATION ${CONTARELLA_INSTALL_PROGRAMDIR}/suoni)

# Both ends are relative to the prefix, so the path between them holds whatever the prefix is.
file(RELATIVE_PATH CONTARELLA_LAUNCHER_TO_PROGRAM
    /prefix/${CONTARELLA_INSTALL_BINDIR} /prefix/${CONTARELLA_INSTALL_PROGRAMDIR}/contarella)
configure_file(packaging/contarella.in ${CMAKE_BINARY_DIR}/packaging/contarella @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/packaging/contarella
    DESTINATION ${CONTARELLA_INSTALL_BINDIR})

install(FILES packaging/contarella.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES packaging/contarella.it.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/it/man6
    RENAME contarella.6)

install(FILES assets/pictures/icon.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    RENAME ${CONTARELLA_APP_ID}.svg)
install(FILES packaging/${CONTARELLA_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/${CONTARELLA_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/contarella)
