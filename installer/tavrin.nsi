; Setup program of Tavrin. scripts/package.sh builds it:
;   makensis -DVERSION=<x.y.z> -DBUILD=<build folder> -DOUTFILE=<setup.exe>
;            [-DDLL_SMTPSEND=<path> -DDLL_TVNOTIF=... -DDLL_TVOUTLCN=... -DDLL_HLOADDIN=...] tavrin.nsi
; Installs for the current user (default) or, with /ALLUSERS, for everyone;
; /ICS and /WEBCAL tick the optional handlers in a silent install (/S).
; The user's data folder and settings are never touched.

Unicode true
!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"

!ifndef VERSION
  !error "VERSION is not defined"
!endif
!ifndef BUILD
  !error "BUILD is not defined"
!endif
!ifndef OUTFILE
  !define OUTFILE "Tavrin-${VERSION}-setup.exe"
!endif

!define PRODUCT "Tavrin"
!define PUBLISHER "Dorvex Software"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavrin"
!define OPEN_COMMAND '"$INSTDIR\Tavrin.exe" "%1"'
; The Outlook add-in's COM class and its entry in Outlook's add-in list: the
; entries hloaddin.dll's own registration writes, but under the install's
; tree (SHCTX: HKCU for one user, HKLM for everyone), so that an install for
; one user needs no rights over the machine's classes.
!define ADDIN_CLSID "{08BD88E7-0F2C-4955-98F4-9C856A8D0541}"
!define ADDIN_PROGID "TavrinAddinForOutlook"
!define ADDIN_NAME "Tavrin Add-In for Outlook"
!define ADDIN_CLSID_KEY "Software\Classes\CLSID\${ADDIN_CLSID}"
!define ADDIN_PROGID_KEY "Software\Classes\${ADDIN_PROGID}"
!define ADDIN_OUTLOOK_KEY "Software\Microsoft\Office\Outlook\Addins\${ADDIN_PROGID}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
SetCompressor /SOLID lzma
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"

!define MUI_ICON "${BUILD}\resources-gen\icon_101.ico"
!define MUI_UNICON "${BUILD}\resources-gen\icon_101.ico"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\Tavrin.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Var AllUsers


!macro WriteUninstallKey ROOT
  WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\Tavrin.exe",0'
  WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD ${ROOT} "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD ${ROOT} "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD ${ROOT} "${UNINSTALL_KEY}" "EstimatedSize" "$0"
!macroend

Section "Tavrin (required)" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${BUILD}\app\shell\Tavrin.exe"
  File "${BUILD}\app\shell\Tavrin.chm"
  ; Libraries of this build, when it has them (the packaging script names them).
  !ifdef DLL_SMTPSEND
    File "${DLL_SMTPSEND}"
  !endif
  !ifdef DLL_TVNOTIF
    File "${DLL_TVNOTIF}"
  !endif
  !ifdef DLL_TVOUTLCN
    File "${DLL_TVOUTLCN}"
  !endif
  !ifdef DLL_HLOADDIN
    File "${DLL_HLOADDIN}"
    WriteRegStr SHCTX "${ADDIN_CLSID_KEY}" "" "${ADDIN_NAME}"
    WriteRegStr SHCTX "${ADDIN_CLSID_KEY}\InprocServer32" "" "$INSTDIR\hloaddin.dll"
    WriteRegStr SHCTX "${ADDIN_CLSID_KEY}\InprocServer32" "ThreadingModel" "Apartment"
    WriteRegStr SHCTX "${ADDIN_CLSID_KEY}\ProgID" "" "${ADDIN_PROGID}"
    WriteRegStr SHCTX "${ADDIN_PROGID_KEY}" "" "${ADDIN_NAME}"
    WriteRegStr SHCTX "${ADDIN_PROGID_KEY}\CLSID" "" "${ADDIN_CLSID}"
    WriteRegDWORD SHCTX "${ADDIN_OUTLOOK_KEY}" "LoadBehavior" 3
    WriteRegDWORD SHCTX "${ADDIN_OUTLOOK_KEY}" "CommandLineSafe" 0
    WriteRegStr SHCTX "${ADDIN_OUTLOOK_KEY}" "FriendlyName" "${ADDIN_NAME}"
    WriteRegStr SHCTX "${ADDIN_OUTLOOK_KEY}" "Description" "${ADDIN_NAME}"
  !endif
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Tavrin.lnk" "$INSTDIR\Tavrin.exe" "" "$INSTDIR\Tavrin.exe" 0
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Tavrin Help.lnk" "$INSTDIR\Tavrin.chm"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Uninstall Tavrin.lnk" "$INSTDIR\uninstall.exe"

  ${If} $AllUsers == 1
    !insertmacro WriteUninstallKey HKLM
  ${Else}
    !insertmacro WriteUninstallKey HKCU
  ${EndIf}
SectionEnd

; The handlers go into the current user's classes, the program's path in quotes.
Section /o "Open iCalendar (.ics) files with Tavrin" SecIcs
  WriteRegStr HKCU "Software\Classes\.ics" "" "Tavrin.ics"
  WriteRegStr HKCU "Software\Classes\Tavrin.ics" "" "iCalendar File"
  WriteRegStr HKCU "Software\Classes\Tavrin.ics\DefaultIcon" "" '"$INSTDIR\Tavrin.exe",0'
  WriteRegStr HKCU "Software\Classes\Tavrin.ics\shell\open\command" "" '${OPEN_COMMAND}'
SectionEnd

Section /o "Open webcal:// links with Tavrin" SecWebcal
  WriteRegStr HKCU "Software\Classes\webcal" "" "URL:webcal Protocol"
  WriteRegStr HKCU "Software\Classes\webcal" "URL Protocol" ""
  WriteRegStr HKCU "Software\Classes\webcal\DefaultIcon" "" '"$INSTDIR\Tavrin.exe",0'
  WriteRegStr HKCU "Software\Classes\webcal\shell\open\command" "" '${OPEN_COMMAND}'
SectionEnd

Function .onInit
  StrCpy $AllUsers 0
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/ALLUSERS" $R1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 1
  ${EndIf}
  ${If} $AllUsers == 1
    SetShellVarContext all
    StrCpy $INSTDIR "$PROGRAMFILES\${PRODUCT}"
    ReadRegStr $R2 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${Else}
    SetShellVarContext current
    ReadRegStr $R2 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${EndIf}
  ; An upgrade goes where the installed version is.
  ${If} $R2 != ""
    StrCpy $INSTDIR $R2
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/ICS" $R1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecIcs}
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/WEBCAL" $R1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecWebcal}
  ${EndIf}
FunctionEnd

Function un.onInit
  ; The key under the machine's tree marks an install for every user.
  ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $R0 == $INSTDIR
    SetShellVarContext all
    StrCpy $AllUsers 1
  ${Else}
    SetShellVarContext current
    StrCpy $AllUsers 0
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ; The add-in's registration, while it still names this folder's library.
  ReadRegStr $R0 SHCTX "${ADDIN_CLSID_KEY}\InprocServer32" ""
  ${If} $R0 == "$INSTDIR\hloaddin.dll"
    DeleteRegKey SHCTX "${ADDIN_CLSID_KEY}"
    DeleteRegKey SHCTX "${ADDIN_PROGID_KEY}"
    DeleteRegKey SHCTX "${ADDIN_OUTLOOK_KEY}"
  ${EndIf}
  ; Only the program's own files: the data folder, a portable calendar beside
  ; the program and the settings stay.
  Delete "$INSTDIR\Tavrin.exe"
  Delete "$INSTDIR\Tavrin.chm"
  Delete "$INSTDIR\smtpsend.dll"
  Delete "$INSTDIR\tvnotif.dll"
  Delete "$INSTDIR\tvoutlcn.dll"
  Delete "$INSTDIR\hloaddin.dll"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\${PRODUCT}\Tavrin.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Tavrin Help.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Uninstall Tavrin.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"

  ; Handlers are removed only while they still open this program.
  ReadRegStr $R0 HKCU "Software\Classes\Tavrin.ics\shell\open\command" ""
  ${If} $R0 == '${OPEN_COMMAND}'
    DeleteRegKey HKCU "Software\Classes\Tavrin.ics"
    ReadRegStr $R1 HKCU "Software\Classes\.ics" ""
    ${If} $R1 == "Tavrin.ics"
      DeleteRegKey HKCU "Software\Classes\.ics"
    ${EndIf}
  ${EndIf}
  ReadRegStr $R0 HKCU "Software\Classes\webcal\shell\open\command" ""
  ${If} $R0 == '${OPEN_COMMAND}'
    DeleteRegKey HKCU "Software\Classes\webcal"
  ${EndIf}

  ${If} $AllUsers == 1
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${Else}
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${EndIf}
SectionEnd
