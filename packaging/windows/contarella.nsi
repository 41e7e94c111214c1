; The Windows installer: the game into Program Files, a Start menu entry, an uninstaller listed
; with the system's programs, and the record folder every account of the machine may write.
; Made by tools/winpackage.sh, which gives VERSION, STAGE (the folder of the unzipped program),
; FILES (the list of its files to remove at uninstall) and OUTFILE.
; /S installs and uninstalls without a question.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
; The same bytes from the same files: no build time in the header.
SetDateSave off

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define PRODUCT "Contarella"
!define PUBLISHER "Contarella developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Contarella"
!define UNINSTALLER "uninstall.exe"
; Where the game keeps its one record of the machine: with the folders of all the accounts,
; $APPDATA is the machine's ProgramData.
!define RECORD_DIR "$APPDATA\Contarella"
; The well-known group of all the machine's ordinary accounts, named by its SID so that it holds
; in every language of Windows.
!define USERS_SID "*S-1-5-32-545"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1040 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1040 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1040 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1040 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1040 "FileDescription" "${PRODUCT} ${VERSION}"
VIAddVersionKey /LANG=1040 "LegalCopyright" "${PUBLISHER}"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Italian"

; The 64-bit registry and the folders of all the machine's accounts.
!macro MachineWide
    SetRegView 64
    SetShellVarContext all
!macroend

Function .onInit
    !insertmacro MachineWide
FunctionEnd

Function un.onInit
    !insertmacro MachineWide
FunctionEnd

Section
    SetOutPath "$INSTDIR"
    File /r "${STAGE}\*"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"
    CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\contarella.exe"

    ; Every account may write the record: a child at a standard account beats the record that
    ; another child set. icacls is part of Windows; where it is missing or fails, the install
    ; goes on, and the game says so at its first record.
    CreateDirectory "${RECORD_DIR}"
    nsExec::ExecToLog '"$SYSDIR\icacls.exe" "${RECORD_DIR}" /grant ${USERS_SID}:(OI)(CI)M'
    Pop $0
    ${If} $0 != 0
        DetailPrint "icacls: $0"
    ${EndIf}

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\contarella.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; Removes what the installer put there and nothing else: the record stays, and so does anything
; the technician kept in the program's folder.
Section "Uninstall"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    !include "${FILES}"
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
