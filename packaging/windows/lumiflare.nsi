; The Windows installer, lumiflare-<version>-setup.exe: lumiflare.scr into the system's folder of screen savers
; (System32 on 32-bit Windows, SysWOW64 on 64-bit Windows: the saver is a 32-bit program), the licence, the read-me
; and the uninstaller into Program Files\Lumiflare (or the folder /D= names, which must be missing or empty), and the
; entry in the system's list of programs. An upgrade goes into the folder the entry records. The finish page (or
; /SETSAVER when silent) makes it the screen saver of the user whose desktop this is. /S (or /s) installs and
; uninstalls without a window. Nothing it did not write is ever deleted or overwritten.
;
; cmake/windows/packaging.cmake builds it (target lumiflare_setup):
;   makensis -DVERSION=1.2.3 -DCOPYRIGHT="Copyright ..." -DSAVER=<lumiflare.scr> -DFILES=<folder with README.txt
;            and LICENSE.txt> -DOUTFILE=<setup.exe> lumiflare.nsi
;
; Exit codes (silent runs report their outcome only here): 0 done, 1 cancelled, 2 stopped by a problem below,
; 3 a newer version is installed, 5 no administrator rights (ERROR_ACCESS_DENIED), 32 lumiflare.scr is in use
; (ERROR_SHARING_VIOLATION), 80 the folder holds files that are not Lumiflare's (ERROR_FILE_EXISTS), 82 a folder
; cannot be written (ERROR_CANNOT_MAKE), 87 a switch is refused: unknown, a /D= that is not a full local path, a
; system folder, or another folder than the installed copy's (ERROR_INVALID_PARAMETER), 161 the uninstaller is not
; the installed copy's, or nothing is installed (ERROR_BAD_PATHNAME), 170 another Lumiflare set-up or uninstaller is
; running (ERROR_BUSY).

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
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Lumiflare"
; The outermost folder the first install made for its files (the install folder or a parent of it), recorded in the
; entry: the uninstaller removes the folders up to it, each only while empty. No value: it made none.
!define MADE_FOLDER_VALUE "CreatedFolder"
; Held by every set-up and uninstaller while it runs, in every session: a second one is refused.
!define SETUP_MUTEX "Global\Lumiflare setup"
; A user's screen saver: SCRNSAVE.EXE names the file, ScreenSaveActive turns it on.
!define DESKTOP_KEY "Control Panel\Desktop"
!define SPI_SETSCREENSAVEACTIVE 17
!define SPIF_SENDCHANGE 2
!define EXIT_NEWER_INSTALLED 3
!define EXIT_NOT_ADMIN 5
!define EXIT_IN_USE 32
!define EXIT_FOLDER_NOT_OURS 80
!define EXIT_CANNOT_WRITE 82
!define EXIT_BAD_SWITCH 87
!define EXIT_NOT_INSTALLED_HERE 161
!define EXIT_BUSY 170

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; Installing into the system folder needs an administrator; the manifest asks for the rights.
RequestExecutionLevel admin
ManifestDPIAware true
SetCompressor /SOLID lzma
; No InstallDir: .onInit chooses the folder (the installed copy's, /D='s, or Program Files\Lumiflare).
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

Var SaverDir     ; where the system looks for 32-bit savers
Var SetSaver     ; 1: make it the current saver after a silent install (/SETSAVER)
Var FreshInstall ; 1: nothing of ours was installed before this run (a failed run then takes back what it wrote)
Var MadeFolder   ; the outermost folder this run made for $INSTDIR, or "" (a failed run removes it again)
Var LeftUninstaller ; 1: the install folder holds only an uninstaller of ours, left by an uninstall run in place
Var DesktopHive  ; HKU's key of the user whose desktop this is (the current saver setting is theirs)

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
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishPageShown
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

; The texts of the install folder, each given to the macro `action` (which takes the file's name): the one list that
; the install, a failed install's clean-up and the uninstaller follow. The uninstaller is written beside them.
!macro ForEachText action
  !insertmacro ${action} "README.txt"
  !insertmacro ${action} "LICENSE.txt"
!macroend
!macro InstallText name
  File "${FILES}/${name}"
!macroend
!macro DeleteText name
  Delete "$INSTDIR\${name}"
!macroend

; Removes the folders an install made, from $INSTDIR up to `made` (its MADE_FOLDER_VALUE; none when empty), each
; only while empty: a file of the user's keeps its folder.
!macro RemoveMadeFolders made
  ${If} ${made} != ""
    StrCpy $0 "$INSTDIR"
    ${Do}
      ClearErrors
      RMDir "$0"
      ${If} ${Errors}
      ${OrIf} $0 == ${made}
        ${Break}
      ${EndIf}
      StrCpy $1 "$0"
      ${GetParent} "$0" $0
      ${If} $0 == ""
      ${OrIf} $0 == $1
        ${Break}
      ${EndIf}
    ${Loop}
  ${EndIf}
!macroend

; Removes what an install wrote into $INSTDIR, then the folders it made up to `made`.
!macro RemoveInstallFolder made
  !insertmacro ForEachText DeleteText
  Delete "$INSTDIR\${UNINSTALLER}"
  !insertmacro RemoveMadeFolders ${made}
!macroend

; Stops with `code` and `text` (shown with the wizard; silent runs have only the code).
!macro Refuse code text
  MessageBox MB_ICONSTOP|MB_OK "${text}" /SD IDOK
  SetErrorLevel ${code}
  Quit
!macroend

; Makes $PLUGINSDIR before the first plug-in runs. NSIS's own way (on first use) takes a temporary file's name in
; $TEMP, deletes the file and makes a folder of that name; a second set-up started at the same instant can take the
; freed name for a temporary file of its own in between, and NSIS then stops with exit 2 ("Can't initialize plug-ins
; directory"), or both make the same folder and one deletes it under the other. Here NSIS's step (which also keeps
; other users out of the folder it makes) runs in a folder of this run alone, `<name>.d`, beside a temporary file
; `<name>` that this run holds meanwhile, so that no other run takes the name; the folder it made is then moved out
; to `<name>.plugins`, which NSIS deletes at the end as its own. A name whose .d or .plugins exists (another run's)
; is kept until a free one is found, so that the next is another, then deleted. Uses $R7 to $R9.
!macro MakePluginsFolder
  StrCpy $R9 0  ; names passed over, on the stack
  ${Do}
    ClearErrors
    GetTempFileName $R8
    ${If} ${Errors}
      ; NSIS's own step follows with the first plug-in, and says what fails.
      StrCpy $R8 ""
      ${Break}
    ${EndIf}
    ${IfNot} ${FileExists} "$R8.d"
    ${AndIfNot} ${FileExists} "$R8.plugins"
      ${Break}
    ${EndIf}
    Push $R8
    IntOp $R9 $R9 + 1
    ${If} $R9 >= 100
      StrCpy $R8 ""
      ${Break}
    ${EndIf}
  ${Loop}
  ${If} $R8 != ""
    ClearErrors
    CreateDirectory "$R8.d"
    ${IfNot} ${Errors}
      UnsafeStrCpy $R7 "$TEMP"
      UnsafeStrCpy $TEMP "$R8.d"
      InitPluginsDir
      UnsafeStrCpy $TEMP "$R7"
      ClearErrors
      Rename "$PLUGINSDIR" "$R8.plugins"
      ${IfNot} ${Errors}
        UnsafeStrCpy $PLUGINSDIR "$R8.plugins"
        RMDir "$R8.d"
      ${EndIf}
      ; Else the plug-ins folder stays inside $R8.d, which is left empty at the end.
    ${EndIf}
    Delete "$R8"
  ${EndIf}
  ${DoWhile} $R9 > 0
    Pop $R8
    Delete "$R8"
    IntOp $R9 $R9 - 1
  ${Loop}
!macroend

; Stops with EXIT_BUSY while another set-up or uninstaller of Lumiflare runs: two at once would write and take back
; each other's files. The mutex lives as long as this process.
!macro RequireOnlyRun
  System::Call "kernel32::CreateMutexW(p 0, i 0, w '${SETUP_MUTEX}') p .r0 ? e"
  Pop $1
  ${If} $0 == 0
  ${OrIf} $1 == 183  ; ERROR_ALREADY_EXISTS
    !insertmacro Refuse ${EXIT_BUSY} "Another Lumiflare set-up or uninstaller is running.$\r$\n$\r$\nLet it finish, then run this one again. Nothing was changed."
  ${EndIf}
!macroend

; Stops with EXIT_BAD_SWITCH unless every word of the command line (NSIS has already cut off a last /D=...) is one
; of `allowed` (words between spaces, as "/S /SETSAVER "), compared without regard to case, or NSIS's own /NCRC.
; A lower-case /s is taken as /S: NSIS itself knows only the capital. `$0` is left as the words seen, e.g. " /S ".
!macro RequireKnownSwitches allowed
  ${GetParameters} $2
  StrCpy $0 " "
  ${Do}
    ; The next word: up to the next space.
    ${Do}
      StrCpy $3 $2 1
      ${If} $3 != " "
        ${Break}
      ${EndIf}
      StrCpy $2 $2 "" 1
    ${Loop}
    ${If} $2 == ""
      ${Break}
    ${EndIf}
    StrCpy $4 0
    ${Do}
      StrCpy $3 $2 1 $4
      ${If} $3 == " "
      ${OrIf} $3 == ""
        ${Break}
      ${EndIf}
      IntOp $4 $4 + 1
    ${Loop}
    StrCpy $3 $2 $4
    StrCpy $2 $2 "" $4
    ${WordFind} " ${allowed} " " $3 " "E#" $5
    ${If} ${Errors}
    ${AndIfNot} "$3" S== "/NCRC"
      !insertmacro Refuse ${EXIT_BAD_SWITCH} "Unknown switch: $3$\r$\n$\r$\nThe switches are ${allowed}and /D=<folder>, last. Nothing was changed."
    ${EndIf}
    StrCpy $0 "$0$3 "
  ${Loop}
  ${WordFind} "$0" " /S " "E#" $5
  ${IfNot} ${Errors}
    SetSilent silent
  ${EndIf}
!macroend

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
    !insertmacro Refuse ${code} "Lumiflare needs administrator rights to change the Windows folder.$\r$\n$\r$\nRun it again as an administrator (right-click it, Run as administrator). Nothing was changed."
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

; $DesktopHive: the user whose desktop this is owns the shell (its process's token); an administrator who elevated
; a standard user's set-up runs it under the administrator's own account, whose HKCU is not that user's. Without a
; shell (a silent deployment, Wine) it is this process's user. Either way the key is HKU\<the user's SID>.
!macro FindDesktopHive
  StrCpy $DesktopHive ""
  System::Call "user32::GetShellWindow() p .r0"
  StrCpy $1 0
  ${If} $0 P<> 0
    System::Call "user32::GetWindowThreadProcessId(p r0, *i .r2)"
    System::Call "kernel32::OpenProcess(i 0x1000, i 0, i r2) p .r1"  ; PROCESS_QUERY_LIMITED_INFORMATION
  ${EndIf}
  ${If} $1 P= 0
    System::Call "kernel32::GetCurrentProcess() p .r1"
  ${EndIf}
  System::Call "advapi32::OpenProcessToken(p r1, i 8, *p .r2) i .r0"  ; TOKEN_QUERY
  ${If} $0 != 0
    System::Alloc 256
    Pop $3
    ; TOKEN_USER: the SID's address first.
    System::Call "advapi32::GetTokenInformation(p r2, i 1, p r3, i 256, *i .r4) i .r0"  ; TokenUser
    ${If} $0 != 0
      System::Call "*$3(p .r4)"
      System::Call "advapi32::ConvertSidToStringSidW(p r4, *p .r5) i .r0"
      ${If} $0 != 0
        System::Call "*$5(&w256 .s)"
        Pop $DesktopHive
        System::Call "kernel32::LocalFree(p r5)"
      ${EndIf}
    ${EndIf}
    System::Free $3
    System::Call "kernel32::CloseHandle(p r2)"
  ${EndIf}
  System::Call "kernel32::CloseHandle(p r1)"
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
        !insertmacro Refuse ${EXIT_CANNOT_WRITE} "$SaverDir\${SAVER_FILE} cannot be written (Windows error $1).$\r$\n$\r$\nNothing was changed."
      ${EndIf}
      ${IfNot} ${Cmd} `MessageBox MB_ICONEXCLAMATION|MB_RETRYCANCEL "$SaverDir\${SAVER_FILE} is in use: the screen saver is running, or its settings show its preview.$\r$\n$\r$\nEnd it (close the screen saver settings) and choose Retry, or Cancel to leave everything as it is." /SD IDCANCEL IDRETRY`
        SetErrorLevel ${EXIT_IN_USE}
        Quit
      ${EndIf}
    ${Loop}
  ${EndIf}
!macroend

; `result`: 1 while the desktop user's current saver is this file (the long or the short form of its path), else 0.
!macro IsCurrentSaver result
  ReadRegStr $0 HKU "$DesktopHive\${DESKTOP_KEY}" "SCRNSAVE.EXE"
  GetFullPathName /SHORT $1 "$SaverDir"
  StrCpy ${result} 0
  ${If} $0 == "$SaverDir\${SAVER_FILE}"
  ${OrIf} $0 == "$1\${SAVER_FILE}"
    StrCpy ${result} 1
  ${EndIf}
!macroend

; Turns the desktop user's saver on ("1") or off ("0"): in their value, and in the running session through the
; system (without SPIF_UPDATEINIFILE, which would write this process's user's HKCU).
!macro WriteScreenSaverActive value
  WriteRegStr HKU "$DesktopHive\${DESKTOP_KEY}" "ScreenSaveActive" "${value}"
  System::Call "user32::SystemParametersInfo(i ${SPI_SETSCREENSAVEACTIVE}, i ${value}, p 0, i ${SPIF_SENDCHANGE})"
!macroend

; The installer --------------------------------------------------------------------------------------------------------

; `result`: 1 when `folder` (a full path without a trailing backslash) is `base` or inside it.
!macro IsInside folder base result
  StrLen $1 "${base}"
  StrCpy $2 "${folder}" $1
  StrCpy $3 "${folder}" 1 $1
  StrCpy ${result} 0
  ${If} $2 == "${base}"
    ${If} $3 == ""
    ${OrIf} $3 == "\"
      StrCpy ${result} 1
    ${EndIf}
  ${EndIf}
!macroend

; `result`: 1 when `file` is an uninstaller of Lumiflare: its version resource (US English, Windows-1252, as
; NSIS writes it) names the product.
!macro IsOurUninstaller file result
  StrCpy ${result} 0
  System::Call "version::GetFileVersionInfoSizeW(w '${file}', p 0) i .r8"
  ${If} $8 > 0
    System::Alloc $8
    Pop $9
    System::Call "version::GetFileVersionInfoW(w '${file}', i 0, i r8, p r9) i .r7"
    ${If} $7 != 0
      System::Call "version::VerQueryValueW(p r9, w '\StringFileInfo\040904e4\ProductName', *p .r6, *i .r5) i .r7"
      ${If} $7 != 0
        System::Call "*$6(&w64 .r6)"
        ${If} $6 S== "${PRODUCT}"
          StrCpy ${result} 1
        ${EndIf}
      ${EndIf}
    ${EndIf}
    System::Free $9
  ${EndIf}
!macroend

; Stops with EXIT_BAD_SWITCH when the /D= folder's path `path` holds `step` (a step . or .., or an empty one).
!macro RefuseStep path step
  ${WordFind} "${path}" "${step}" "E#" $2
  ${IfNot} ${Errors}
    !insertmacro Refuse ${EXIT_BAD_SWITCH} "The folder /D=$INSTDIR has a step . or .. or an empty one: name the folder itself.$\r$\n$\r$\nNothing was changed."
  ${EndIf}
!macroend

; Stops with EXIT_BAD_SWITCH unless the /D= folder in $INSTDIR is a full local path (X:\...), names no system folder
; and, on an upgrade, is the installed copy's folder `installed`. NSIS empties a /D= it cannot take (relative).
!macro RequireGoodFolder installed
  StrCpy $0 "$INSTDIR" 1 1
  StrCpy $1 "$INSTDIR" 1 2
  ${WordFind} "$INSTDIR" '"' "E#" $2
  ${IfNot} ${Errors}
  ${OrIf} $0 != ":"
  ${OrIf} $1 != "\"
    !insertmacro Refuse ${EXIT_BAD_SWITCH} "The folder /D=$INSTDIR is not a full path on a local drive (such as /D=C:\Games\Lumiflare, unquoted, last).$\r$\n$\r$\nNothing was changed."
  ${EndIf}
  ${WordFind} "$INSTDIR" "/" "E#" $2
  ${IfNot} ${Errors}
    !insertmacro Refuse ${EXIT_BAD_SWITCH} "The folder /D=$INSTDIR is not a full path on a local drive (such as /D=C:\Games\Lumiflare, unquoted, last).$\r$\n$\r$\nNothing was changed."
  ${EndIf}
  ; Each folder named as it is: no "." or ".." steps and no empty ones, which would make the folder compared with
  ; Windows' and recorded in the entry another than the one used.
  StrCpy $0 "$INSTDIR" "" 2
  !insertmacro RefuseStep "$0\" "\.\"
  !insertmacro RefuseStep "$0\" "\..\"
  !insertmacro RefuseStep "$0" "\\"
  ; No trailing backslash, as the recorded folder has none.
  StrCpy $0 "$INSTDIR" "" -1
  ${If} $0 == "\"
    StrCpy $INSTDIR "$INSTDIR" -1
  ${EndIf}
  StrLen $0 "$INSTDIR"
  ${If} $0 <= 2
    !insertmacro Refuse ${EXIT_BAD_SWITCH} "$INSTDIR\ is a whole drive: give a folder of its own (such as /D=$INSTDIR\Lumiflare).$\r$\n$\r$\nNothing was changed."
  ${EndIf}
  !insertmacro IsInside "$INSTDIR" "$WINDIR" $0
  ${If} $0 == 1
    !insertmacro Refuse ${EXIT_BAD_SWITCH} "$INSTDIR is a folder of Windows itself: choose another (the screen saver goes into $SaverDir by itself).$\r$\n$\r$\nNothing was changed."
  ${EndIf}
  ${If} ${installed} != ""
  ${AndIf} ${installed} != $INSTDIR
    !insertmacro Refuse ${EXIT_BAD_SWITCH} "Lumiflare is installed in ${installed}: an upgrade goes there. To move it, uninstall it first.$\r$\n$\r$\nNothing was changed."
  ${EndIf}
!macroend

Function .onInit
  SetShellVarContext all
  !insertmacro MakePluginsFolder
  !insertmacro RequireKnownSwitches "/S /SETSAVER "
  ${WordFind} "$0" " /SETSAVER " "E#" $5
  ${IfNot} ${Errors}
    StrCpy $SetSaver 1
  ${EndIf}
  !insertmacro RequireAdministrator ${EXIT_NOT_ADMIN}
  !insertmacro RequireOnlyRun
  !insertmacro FindSaverDir
  !insertmacro FindDesktopHive
  ReadRegStr $6 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
  ReadRegStr $7 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $6 == ""
    StrCpy $FreshInstall 1
    StrCpy $7 ""
  ${Else}
    StrCpy $FreshInstall 0
    ${VersionCompare} "$6" "${VERSION}" $1
    ${If} $1 == 1
      !insertmacro Refuse ${EXIT_NEWER_INSTALLED} "Lumiflare $6 is installed, newer than this set-up's ${VERSION}.$\r$\n$\r$\nNothing was changed."
    ${EndIf}
  ${EndIf}
  ; /D= is the one way to $INSTDIR here (there is no InstallDir); NSIS cuts it off the command line it passes on,
  ; so the process's own tells whether it was given (also empty, or one NSIS refused).
  System::Call "kernel32::GetCommandLineW() p .r0"
  System::Call "shlwapi::StrStrW(p r0, w ' /D=') p .r0"
  ${If} $0 P<> 0
    !insertmacro RequireGoodFolder "$7"
  ${ElseIf} $7 != ""
    StrCpy $INSTDIR "$7"
  ${Else}
    ; Program Files (x86) on 64-bit Windows: this is a 32-bit installer.
    StrCpy $INSTDIR "$PROGRAMFILES\${PRODUCT}"
  ${EndIf}
  ; A fresh install takes only a folder that is missing or empty: the files of another program or of the user's own
  ; would be overwritten now and deleted with the uninstall. The one exception is the uninstaller that an uninstall
  ; run in place (_?=) leaves: the folder is still ours.
  ${If} $FreshInstall == 1
    FindFirst $0 $1 "$INSTDIR\*.*"
    ${Do}
      StrCpy $2 0  ; 1: this entry is none of the user's
      ${If} $1 == "."
      ${OrIf} $1 == ".."
        StrCpy $2 1
      ${ElseIf} $1 == "${UNINSTALLER}"
        !insertmacro IsOurUninstaller "$INSTDIR\$1" $2
        StrCpy $LeftUninstaller $2
      ${EndIf}
      ${If} $2 == 0
        ${Break}
      ${EndIf}
      FindNext $0 $1
    ${Loop}
    FindClose $0
    ${If} $1 != ""
      !insertmacro Refuse ${EXIT_FOLDER_NOT_OURS} "The folder $INSTDIR already holds files (such as $1): Lumiflare installs only into a folder that is new or empty.$\r$\n$\r$\nChoose another with /D=, such as /D=$INSTDIR\Lumiflare. Nothing was changed."
    ${EndIf}
  ${EndIf}
FunctionEnd

; On an upgrade the check box starts as the user left the setting: on only while Lumiflare is their current saver
; and the saver is on. A fresh install keeps it on.
Function FinishPageShown
  ${If} $FreshInstall == 0
    !insertmacro IsCurrentSaver $2
    ReadRegStr $0 HKU "$DesktopHive\${DESKTOP_KEY}" "ScreenSaveActive"
    ${If} $2 == 0
    ${OrIf} $0 == "0"
      SendMessage $mui.FinishPage.Run ${BM_SETCHECK} ${BST_UNCHECKED} 0
    ${EndIf}
  ${EndIf}
FunctionEnd

; Stops with a message and EXIT_CANNOT_WRITE unless a new file can be written into `folder` (made if missing):
; Windows refuses a user without rights, and a read-only or full volume refuses everyone.
!macro RequireWritableFolder folder
  ClearErrors
  CreateDirectory "${folder}"
  FileOpen $0 "${folder}\lumiflare-setup.tmp" w
  ${If} ${Errors}
    ; Nothing was written yet: only the folders just made go.
    !insertmacro RemoveMadeFolders $MadeFolder
    !insertmacro Refuse ${EXIT_CANNOT_WRITE} "Lumiflare cannot be installed: the folder ${folder} cannot be written.$\r$\n$\r$\nNothing was changed."
  ${EndIf}
  FileClose $0
  Delete "${folder}\lumiflare-setup.tmp"
!macroend

Section "Lumiflare" SectionSaver
  SectionIn RO
  ; Every check before the first write: a refused run changes nothing.
  !insertmacro RequireSaverWritable
  !insertmacro RequireWritableFolder "$SaverDir"
  ; The outermost of the folders about to be made.
  StrCpy $MadeFolder ""
  StrCpy $0 "$INSTDIR"
  ${Do}
    ${If} ${FileExists} "$0\*.*"
    ${OrIf} $0 == ""
      ${Break}
    ${EndIf}
    StrCpy $MadeFolder "$0"
    ${GetParent} "$0" $0
  ${Loop}
  ${If} $MadeFolder == ""
  ${AndIf} $LeftUninstaller == 1
    StrCpy $MadeFolder "$INSTDIR"
  ${EndIf}
  !insertmacro RequireWritableFolder "$INSTDIR"

  ; A write that still fails stops the run, whether its message box is answered Abort or Ignore (a half install is
  ; worse than none); .onInstFailed then takes back what this run wrote.
  SetOverwrite on
  ClearErrors
  SetOutPath "$SaverDir"
  File "/oname=${SAVER_FILE}" "${SAVER}"
  SetOutPath "$INSTDIR"
  !insertmacro ForEachText InstallText
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  ${If} ${Errors}
    Abort "A file could not be written: Lumiflare is not installed."
  ${EndIf}

  ; The entry of the system's list of programs (one key: an upgrade rewrites the same entry, and keeps the folder
  ; the first install recorded as made).
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$SaverDir\${SAVER_FILE},0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  ${If} $MadeFolder != ""
    WriteRegStr HKLM "${UNINSTALL_KEY}" "${MADE_FOLDER_VALUE}" "$MadeFolder"
  ${EndIf}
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

; The finish page's check box and /SETSAVER: this file becomes the desktop user's saver and the saver is turned on;
; the timeout and the password setting stay as they were.
Function UseAsScreenSaver
  WriteRegStr HKU "$DesktopHive\${DESKTOP_KEY}" "SCRNSAVE.EXE" "$SaverDir\${SAVER_FILE}"
  !insertmacro WriteScreenSaverActive 1
FunctionEnd

; A run stopped after its first write takes back what it added: all of it on a fresh install; on an upgrade the
; older version's files were already replaced, so its entry stays and names them.
Function .onInstFailed
  ${If} $FreshInstall == 1
    Delete "$SaverDir\${SAVER_FILE}"
    !insertmacro RemoveInstallFolder $MadeFolder
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${EndIf}
FunctionEnd

; The uninstaller -------------------------------------------------------------------------------------------------------

; `result`: 1 when the folders `a` and `b` are one (as written, or by their short names).
!macro IsSameFolder a b result
  StrCpy ${result} 0
  GetFullPathName /SHORT $1 "${a}"
  GetFullPathName /SHORT $2 "${b}"
  ${If} "${a}" == "${b}"
    StrCpy ${result} 1
  ${ElseIf} $1 != ""
  ${AndIf} $1 == $2
    StrCpy ${result} 1
  ${EndIf}
!macroend

Function un.onInit
  SetShellVarContext all
  !insertmacro MakePluginsFolder
  !insertmacro RequireKnownSwitches "/S "
  !insertmacro RequireAdministrator ${EXIT_NOT_ADMIN}
  !insertmacro RequireOnlyRun
  !insertmacro FindSaverDir
  !insertmacro FindDesktopHive
  ; Only the installed copy's uninstaller removes it, and only from the folder its entry records: a copy of it
  ; elsewhere, or _?= naming another folder, would delete that folder's files of the same names.
  ReadRegStr $6 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  StrCpy $0 "$INSTDIR" "" -1
  ${If} $0 == "\"
    StrCpy $INSTDIR "$INSTDIR" -1
  ${EndIf}
  ${If} $6 == ""
    !insertmacro Refuse ${EXIT_NOT_INSTALLED_HERE} "Lumiflare is not installed: this uninstaller in $INSTDIR has nothing to remove.$\r$\n$\r$\nNothing was changed."
  ${EndIf}
  !insertmacro IsSameFolder "$INSTDIR" "$6" $0
  ${If} $0 != 1
    !insertmacro Refuse ${EXIT_NOT_INSTALLED_HERE} "Lumiflare is installed in $6, not in $INSTDIR: run $6\${UNINSTALLER}, or remove it in Apps & features.$\r$\n$\r$\nNothing was changed."
  ${EndIf}
  StrCpy $INSTDIR "$6"
FunctionEnd

Section "Uninstall"
  !insertmacro RequireSaverWritable
  ClearErrors
  Delete "$SaverDir\${SAVER_FILE}"
  ${If} ${FileExists} "$SaverDir\${SAVER_FILE}"
    !insertmacro Refuse ${EXIT_CANNOT_WRITE} "$SaverDir\${SAVER_FILE} cannot be removed: the folder cannot be written.$\r$\n$\r$\nNothing was changed."
  ${EndIf}

  ; The current saver setting goes only while it still names this file; a saver chosen since is the user's.
  !insertmacro IsCurrentSaver $2
  ${If} $2 == 1
    DeleteRegValue HKU "$DesktopHive\${DESKTOP_KEY}" "SCRNSAVE.EXE"
    !insertmacro WriteScreenSaverActive 0
  ${EndIf}

  ReadRegStr $3 HKLM "${UNINSTALL_KEY}" "${MADE_FOLDER_VALUE}"
  !insertmacro RemoveInstallFolder $3
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
