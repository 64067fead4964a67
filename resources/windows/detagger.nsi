; The Windows installer, built on any system with NSIS's makensis:
;   makensis -DVERSION=2.00.0005 -DVERSION4=2.0.0.5 -DSTAGE=folder -DOUTFILE=setup.exe -DICON=detagger.ico detagger.nsi
; STAGE holds what is installed (detagger.exe, detagger-cli.exe, README.txt).
; It installs for all users into the 64-bit program files folder, puts one
; entry into the Start menu and one into the list of installed programs,
; and its last page offers to start the program.
; The uninstaller removes exactly these: the files, the shortcut, the
; folder and the registry key; the program itself writes nothing else.
; /S runs either silently.
; A 64-bit installer for the 64-bit programs: it runs where they run, and
; a 32-bit Windows refuses it as it would refuse them.
Unicode true
Target amd64-unicode
; Laid out at the screen's DPI rather than stretched by the system.
ManifestDPIAware true

!ifndef VERSION | VERSION4 | STAGE | OUTFILE | ICON
  !error "VERSION, VERSION4, STAGE, OUTFILE and ICON must be defined"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Detagger"
!define PUBLISHER "The Detagger developers"

Name "Detagger ${VERSION}"
; The line under the pages names the product, not the installer's maker.
BrandingText "Detagger ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Detagger"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION4}"
VIAddVersionKey /LANG=1033 "ProductName" "Detagger"
VIAddVersionKey /LANG=1033 "FileDescription" "Detagger ${VERSION} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Detagger"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"

!include MUI2.nsh
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\detagger.exe"
!define MUI_FINISHPAGE_RUN_TEXT "&Run Detagger"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetRegView 64
FunctionEnd

Section "Detagger" SecProgram
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${STAGE}/detagger.exe"
  File "${STAGE}/detagger-cli.exe"
  File "${STAGE}/README.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Detagger.lnk" "$INSTDIR\detagger.exe" "" "$INSTDIR\detagger.exe" 0 SW_SHOWNORMAL \
    "" "Html document to text file converter"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Detagger"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\detagger.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  ; What the list of installed programs shows as the size, in KiB: the
  ; files of this section as makensis counted them.
  SectionGetSize ${SecProgram} $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\Detagger.lnk"
  Delete "$INSTDIR\detagger.exe"
  Delete "$INSTDIR\detagger-cli.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
