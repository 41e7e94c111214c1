# The Windows program's deliveries, made with every build of it (tools/winpackage.sh):
# contarella-<version>-windows-x86_64.zip, which runs from any folder it is unpacked to, and
# contarella-<version>-setup.exe, its installer.

set(CONTARELLA_WINDOWS_ZIP
    ${CMAKE_BINARY_DIR}/contarella-${PROJECT_VERSION}-windows-x86_64.zip)
set(CONTARELLA_WINDOWS_SETUP ${CMAKE_BINARY_DIR}/contarella-${PROJECT_VERSION}-setup.exe)
add_custom_command(OUTPUT ${CONTARELLA_WINDOWS_ZIP} ${CONTARELLA_WINDOWS_SETUP}
    COMMAND bash ${CMAKE_SOURCE_DIR}/tools/winpackage.sh $<TARGET_FILE:contarella>
        ${QT6_INSTALL_PREFIX} ${PROJECT_VERSION} ${CMAKE_BINARY_DIR}
    DEPENDS contarella tools/winpackage.sh packaging/windows/contarella.nsi
        assets/suoni/Esatto.wav assets/suoni/no.wav
    COMMENT "Packing the Windows program and its installer"
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    VERBATIM)
add_custom_target(windows_package ALL
    DEPENDS ${CONTARELLA_WINDOWS_ZIP} ${CONTARELLA_WINDOWS_SETUP})
