; The Windows installer of Quelmar2023. scripts/build-windows.sh makes it:
;   makensis -DPACKAGE_DIR=<package folder> -DFILE_LIST=<files.nsh>
;            -DVERSION=<x.y.z> -DOUTFILE=<Quelmar2023-Setup.exe> Quelmar2023.nsi
; Silent install: Quelmar2023-Setup.exe /S [/D=C:\Quelmar2023] (/D= last).
;
; The default folder is one the clerk can write: the reports, the export
; journal and its lock are written into Export beside the program. An
; installation by an administrator gives the users of the machine the right
; to change what is in Export. The deployment file Quelmar2023.ini is the
; site's own: an upgrade never overwrites it, and the uninstaller leaves it
; with the folder Export and the reports in it.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "LogicLib.nsh"

!ifndef PACKAGE_DIR
  !error "-DPACKAGE_DIR= is missing"
!endif
!ifndef FILE_LIST
  !error "-DFILE_LIST= is missing"
!endif
!ifndef VERSION
  !error "-DVERSION= is missing"
!endif
!ifndef OUTFILE
  !error "-DOUTFILE= is missing"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quelmar2023"

Name "Quelmar2023"
OutFile "${OUTFILE}"
InstallDir "C:\Quelmar2023"
RequestExecutionLevel highest
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1038 "ProductName" "Quelmar2023"
VIAddVersionKey /LANG=1038 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1038 "FileDescription" "Quelmar2023 telepítő"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Hungarian"

; Start-menu entry and uninstall entry for every user when an administrator
; installs, for the installing user otherwise.
!macro ChooseContext
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 == "Admin"
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
!macroend

Function .onInit
  !insertmacro ChooseContext
FunctionEnd

Function un.onInit
  !insertmacro ChooseContext
FunctionEnd

Section "Quelmar2023"
  SetOutPath "$INSTDIR"
  File /r /x Quelmar2023.ini /x Export "${PACKAGE_DIR}\*.*"
  SetOverwrite off
  File "${PACKAGE_DIR}\Quelmar2023.ini"
  SetOverwrite on
  CreateDirectory "$INSTDIR\Export"
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 == "Admin"
    ; Users (S-1-5-32-545): change what is in Export.
    nsExec::Exec '"$SYSDIR\icacls.exe" "$INSTDIR\Export" /grant *S-1-5-32-545:(OI)(CI)M'
    Pop $0
  ${EndIf}

  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateDirectory "$SMPROGRAMS\Quelmar2023"
  CreateShortcut "$SMPROGRAMS\Quelmar2023\Quelmar2023.lnk" "$INSTDIR\Quelmar2023.exe"
  CreateShortcut "$SMPROGRAMS\Quelmar2023\Quelmar2023 eltávolítása.lnk" "$INSTDIR\Uninstall.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Quelmar2023"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  ; What the installer put there (generated from the package folder);
  ; Quelmar2023.ini and Export stay.
  !include "${FILE_LIST}"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Quelmar2023\Quelmar2023.lnk"
  Delete "$SMPROGRAMS\Quelmar2023\Quelmar2023 eltávolítása.lnk"
  RMDir "$SMPROGRAMS\Quelmar2023"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
