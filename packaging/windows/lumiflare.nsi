; The Windows installer, lumiflare-<version>-setup.exe: lumiflare.scr into the system's folder of screen savers
; (System32 on 32-bit Windows, SysWOW64 on 64-bit Windows: the saver is a 32-bit program), the licence, the read-me
; and the uninstaller into Program Files\Lumiflare, and the entry in the system's list of programs. The finish page
; (or /SETSAVER when silent) makes it the current user's screen saver. /S installs and uninstalls without a window.
;
; cmake/windows/packaging.cmake builds it (target lumiflare_setup):
;   makensis -DVERSION=1.2.3 -DCOPYRIGHT="Copyright ..." -DSAVER=<lumiflare.scr> -DFILES=<folder with README.txt
;            and LICENSE.txt> -DOUTFILE=<setup.exe> lumiflare.nsi
;
; Exit codes (silent runs report their outcome only here): 0 done, 1 cancelled, 2 stopped by a problem below,
; 3 a newer version is installed, 5 no administrator rights (ERROR_ACCESS_DENIED), 32 lumiflare.scr is in use
; (ERROR_SHARING_VIOLATION), 82 a folder cannot be written (ERROR_CANNOT_MAKE).

Unicode true
!ifndef VERSION | COPYRIGHT | SAVER | FILES | OUTFILE
  !error "define VERSION, COPYRIGHT, SAVER, FILES and OUTFILE (see the head of this script)"
!endif

!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh
!include WordFunc.nsh
!include FileFunc.nsh

!define PRODUCT "Lumiflare"
!define PUBLISHER "The Lumiflare developers"
!define SAVER_FILE "lumiflare.scr"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Lumiflare"
; The current user's screen saver: SCRNSAVE.EXE names the file, ScreenSaveActive turns it on.
!define DESKTOP_KEY "Control Panel\Desktop"
!define SPI_SETSCREENSAVEACTIVE 17
!define SPIF_UPDATE_AND_BROADCAST 3
!define EXIT_NEWER_INSTALLED 3
!define EXIT_NOT_ADMIN 5
!define EXIT_IN_USE 32
!define EXIT_CANNOT_WRITE 82

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; Installing into the system folder needs an administrator; the manifest asks for the rights.
RequestExecutionLevel admin
ManifestDPIAware true
SetCompressor /SOLID lzma
; Program Files (x86) on 64-bit Windows: this is a 32-bit installer.
InstallDir "$PROGRAMFILES\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

Var SaverDir     ; where the system looks for 32-bit savers
Var SetSaver     ; 1: make it the current saver after a silent install (/SETSAVER)
Var FreshInstall ; 1: nothing of ours was installed before this run (a failed run then takes back what it wrote)
Var MadeInstDir  ; 1: this run made the Program Files folder (a failed run removes it again)

; makensis works in this script's folder: paths here are relative to it; those given as defines should be absolute.
!define MUI_ICON "../../resources/lumiflare.ico"
!define MUI_UNICON "../../resources/lumiflare.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Use Lumiflare as my screen saver"
!define MUI_FINISHPAGE_RUN_FUNCTION UseAsScreenSaver
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${FILES}/LICENSE.txt"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The installer's own properties, as the saver's: US English in Unicode (translation 040904b0).
VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${COPYRIGHT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "OriginalFilename" "lumiflare-${VERSION}-setup.exe"

; Shared by the installer and the uninstaller ------------------------------------------------------------------------

; Stops with a message and `code` unless this process has administrator rights: an elevated token (TokenElevation,
; Windows Vista on; a user's own token without elevation counts as administrator in its groups, so only the
; elevation tells), or before Vista an account of the Administrators group.
!macro RequireAdministrator code
  System::Call "kernel32::GetCurrentProcess() p .r1"
  System::Call "advapi32::OpenProcessToken(p r1, i 8, *p .r1) i .r0"  ; TOKEN_QUERY
  StrCpy $2 ""
  ${If} $0 != 0
    System::Call "advapi32::GetTokenInformation(p r1, i 20, *i .r2, i 4, *i .r3) i .r0"  ; TokenElevation
    ${If} $0 == 0
      StrCpy $2 ""
    ${EndIf}
    System::Call "kernel32::CloseHandle(p r1)"
  ${EndIf}
  ${If} $2 == ""
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 == "admin"
      StrCpy $2 1
    ${EndIf}
  ${EndIf}
  ${If} $2 == ""
  ${OrIf} $2 == 0
    MessageBox MB_ICONSTOP|MB_OK "Lumiflare needs administrator rights to change the Windows folder.$\r$\n$\r$\nRun it again as an administrator (right-click it, Run as administrator). Nothing was changed." /SD IDOK
    SetErrorLevel ${code}
    Quit
  ${EndIf}
!macroend

; The folder Windows looks in for savers. A 32-bit program asking for System32 on 64-bit Windows is sent to
; SysWOW64 by the file system; the settings name the real folder so that 64-bit Windows finds the file too.
!macro FindSaverDir
  ${If} ${RunningX64}
    StrCpy $SaverDir "$WINDIR\SysWOW64"
  ${Else}
    StrCpy $SaverDir "$SYSDIR"
  ${EndIf}
!macroend

; Stops with a message unless lumiflare.scr, where it is there, can be opened for writing. A running saver holds it
; (Windows refuses to write an executable that is mapped: ERROR_SHARING_VIOLATION), and Retry tries again once it
; ended; any other refusal (a read-only folder or volume, no rights) is a folder that cannot be written.
!macro RequireSaverWritable
  ${If} ${FileExists} "$SaverDir\${SAVER_FILE}"
    ${Do}
      ; GENERIC_WRITE, sharing read, write and delete, OPEN_EXISTING: only a mapping or a refusal stops it.
      System::Call "kernel32::CreateFileW(w '$SaverDir\${SAVER_FILE}', i 0x40000000, i 7, p 0, i 3, i 0x80, p 0) p .r0 ? e"
      Pop $1
      ${If} $0 != -1
        System::Call "kernel32::CloseHandle(p r0)"
        ${Break}
      ${EndIf}
      ${If} $1 != ${EXIT_IN_USE}
        MessageBox MB_ICONSTOP|MB_OK "$SaverDir\${SAVER_FILE} cannot be written (Windows error $1).$\r$\n$\r$\nNothing was changed." /SD IDOK
        SetErrorLevel ${EXIT_CANNOT_WRITE}
        Quit
      ${EndIf}
      ${IfNot} ${Cmd} `MessageBox MB_ICONEXCLAMATION|MB_RETRYCANCEL "$SaverDir\${SAVER_FILE} is in use: the screen saver is running, or its settings show its preview.$\r$\n$\r$\nEnd it (close the screen saver settings) and choose Retry, or Cancel to leave everything as it is." /SD IDCANCEL IDRETRY`
        SetErrorLevel ${EXIT_IN_USE}
        Quit
      ${EndIf}
    ${Loop}
  ${EndIf}
!macroend

; Turns the current user's saver on ("1") or off ("0"): through the system, so that a running session follows, and
; in the value where the setting lives.
!macro WriteScreenSaverActive value
  System::Call "user32::SystemParametersInfo(i ${SPI_SETSCREENSAVEACTIVE}, i ${value}, p 0, i ${SPIF_UPDATE_AND_BROADCAST})"
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "${value}"
!macroend

; The installer --------------------------------------------------------------------------------------------------------

Function .onInit
  SetShellVarContext all
  !insertmacro RequireAdministrator ${EXIT_NOT_ADMIN}
  !insertmacro FindSaverDir
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $0 == ""
    StrCpy $FreshInstall 1
  ${Else}
    StrCpy $FreshInstall 0
    ${VersionCompare} "$0" "${VERSION}" $1
    ${If} $1 == 1
      MessageBox MB_ICONINFORMATION|MB_OK "Lumiflare $0 is installed, newer than this set-up's ${VERSION}.$\r$\n$\r$\nNothing was changed." /SD IDOK
      SetErrorLevel ${EXIT_NEWER_INSTALLED}
      Quit
    ${EndIf}
  ${EndIf}
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} "$0" "/SETSAVER" $1
  ${IfNot} ${Errors}
    StrCpy $SetSaver 1
  ${EndIf}
FunctionEnd

; Stops with a message and `code` unless a new file can be written into `folder` (made if missing): Windows refuses
; a user without rights, and a read-only or full volume refuses everyone.
!macro RequireWritableFolder folder
  ClearErrors
  CreateDirectory "${folder}"
  FileOpen $0 "${folder}\lumiflare-setup.tmp" w
  ${If} ${Errors}
    ${If} $MadeInstDir == 1
      RMDir "$INSTDIR"
    ${EndIf}
    MessageBox MB_ICONSTOP|MB_OK "Lumiflare cannot be installed: the folder ${folder} cannot be written.$\r$\n$\r$\nNothing was changed." /SD IDOK
    SetErrorLevel ${EXIT_CANNOT_WRITE}
    Quit
  ${EndIf}
  FileClose $0
  Delete "${folder}\lumiflare-setup.tmp"
!macroend

Section "Lumiflare" SectionSaver
  SectionIn RO
  ; Every check before the first write: a refused run changes nothing.
  !insertmacro RequireSaverWritable
  !insertmacro RequireWritableFolder "$SaverDir"
  ${IfNot} ${FileExists} "$INSTDIR\*.*"
    StrCpy $MadeInstDir 1
  ${EndIf}
  !insertmacro RequireWritableFolder "$INSTDIR"

  ; A write that still fails stops the run, whether its message box is answered Abort or Ignore (a half install is
  ; worse than none); .onInstFailed then takes back what this run wrote.
  SetOverwrite on
  ClearErrors
  SetOutPath "$SaverDir"
  File "/oname=${SAVER_FILE}" "${SAVER}"
  SetOutPath "$INSTDIR"
  File "${FILES}/README.txt"
  File "${FILES}/LICENSE.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ${If} ${Errors}
    Abort "A file could not be written: Lumiflare is not installed."
  ${EndIf}

  ; The entry of the system's list of programs (one key: an upgrade rewrites the same entry).
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$SaverDir\${SAVER_FILE},0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  ${WordFind} "${VERSION}" "." "+1" $0
  ${WordFind} "${VERSION}" "." "+2" $1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "VersionMajor" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "VersionMinor" $1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KiB, as the list shows it: the files of this section (the uninstaller is not counted, about 50 KiB).
  SectionGetSize ${SectionSaver} $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0

  ${If} ${Silent}
  ${AndIf} $SetSaver == 1
    Call UseAsScreenSaver
  ${EndIf}
SectionEnd

; The finish page's check box (on by default) and /SETSAVER: this file becomes the current user's saver and the
; saver is turned on; the timeout and the password setting stay as they were.
Function UseAsScreenSaver
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$SaverDir\${SAVER_FILE}"
  !insertmacro WriteScreenSaverActive 1
FunctionEnd

; A run stopped after its first write takes back what it added: all of it on a fresh install; on an upgrade the
; older version's files were already replaced, so its entry stays and names them.
Function .onInstFailed
  ${If} $FreshInstall == 1
    Delete "$SaverDir\${SAVER_FILE}"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\uninstall.exe"
    ${If} $MadeInstDir == 1
      RMDir "$INSTDIR"
    ${EndIf}
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${EndIf}
FunctionEnd

; The uninstaller -------------------------------------------------------------------------------------------------------

Function un.onInit
  SetShellVarContext all
  !insertmacro RequireAdministrator ${EXIT_NOT_ADMIN}
  !insertmacro FindSaverDir
FunctionEnd

Section "Uninstall"
  !insertmacro RequireSaverWritable
  ClearErrors
  Delete "$SaverDir\${SAVER_FILE}"
  ${If} ${FileExists} "$SaverDir\${SAVER_FILE}"
    MessageBox MB_ICONSTOP|MB_OK "$SaverDir\${SAVER_FILE} cannot be removed: the folder cannot be written.$\r$\n$\r$\nNothing was changed." /SD IDOK
    SetErrorLevel ${EXIT_CANNOT_WRITE}
    Quit
  ${EndIf}

  ; The current saver setting goes only while it still names this file (the long or the short form of its path);
  ; a saver chosen since is the user's.
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  GetFullPathName /SHORT $1 "$SaverDir"
  ${If} $0 == "$SaverDir\${SAVER_FILE}"
  ${OrIf} $0 == "$1\${SAVER_FILE}"
    DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    !insertmacro WriteScreenSaverActive 0
  ${EndIf}

  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
