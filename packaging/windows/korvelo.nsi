; Korvelo's installer for 64-bit Windows: installs for the current user without administrator
; rights, adds a Start menu entry, registers ".kvo" projects to open in Korvelo, and adds an
; uninstaller. The uninstaller removes the installed files and that registration only: the
; user's settings, stored API key and research history stay.
;   makensis -DVERSION=1.0.0 -DSOURCE_DIR=folder -DOUT_FILE=setup.exe -DICON_FILE=korvelo.ico
;            -DFILE_LIST=installed-files.nsh korvelo.nsi
; FILE_LIST holds the uninstaller's Delete and RMDir lines for exactly the files of SOURCE_DIR
; (scripts/build-windows.sh writes it).

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"

!define APP_NAME "Korvelo"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvelo"
; The project file type, for the current user: ".kvo" names the program id, whose "open" runs
; Korvelo with the file.
!define KVO_KEY "Software\Classes\.kvo"
!define PROG_ID "Korvelo.Project"
!define PROG_ID_KEY "Software\Classes\${PROG_ID}"

Name "${APP_NAME}"
OutFile "${OUT_FILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Korvelo"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${APP_NAME} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=1033 "CompanyName" "Pelmont"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Pelmont"
VIAddVersionKey /LANG=1033 "FileDescription" "${APP_NAME} ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"

!define MUI_ICON "${ICON_FILE}"
!define MUI_UNICON "${ICON_FILE}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\korvelo.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
    SetShellVarContext current
FunctionEnd

Function un.onInit
    SetShellVarContext current
FunctionEnd

Section "Korvelo"
    SetOutPath "$INSTDIR"
    File /r "${SOURCE_DIR}/*"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Korvelo.lnk" "$INSTDIR\korvelo.exe" "" "$INSTDIR\korvelo.exe" 0

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Pelmont"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\korvelo.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

    WriteRegStr HKCU "${KVO_KEY}" "" "${PROG_ID}"
    WriteRegStr HKCU "${PROG_ID_KEY}" "" "Korvelo Project"
    WriteRegStr HKCU "${PROG_ID_KEY}\DefaultIcon" "" '"$INSTDIR\korvelo.exe",0'
    WriteRegStr HKCU "${PROG_ID_KEY}\shell\open\command" "" '"$INSTDIR\korvelo.exe" "%1"'
    ; Explorer shows the new type's icon at once (SHCNE_ASSOCCHANGED).
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
    Delete "$SMPROGRAMS\Korvelo.lnk"
    !include "${FILE_LIST}"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ; Exactly what the installer wrote: the program id, and ".kvo" only while it still names it.
    DeleteRegKey HKCU "${PROG_ID_KEY}"
    ReadRegStr $0 HKCU "${KVO_KEY}" ""
    StrCmp $0 "${PROG_ID}" 0 kvoKept
    DeleteRegValue HKCU "${KVO_KEY}" ""
    DeleteRegKey /ifempty HKCU "${KVO_KEY}"
    kvoKept:
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
    ; Left alone: HKCU\Software\Pelmont\Korvelo (settings), the "Korvelo/APIkey" credential and
    ; the history in %APPDATA%\Pelmont\Korvelo.
SectionEnd
