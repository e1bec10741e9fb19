; Orvane's per-user installer, one script for both Windows builds.
; tools/package.sh compiles it once for each build with:
;   ARCH       win32 or win64 (win64: an x86-64 installer, Target amd64-unicode)
;   VERSION    the project's version, such as 1.0.0
;   EXE        that build's Orvane.exe
;   DOCS       a folder holding LICENSE.txt and README.txt
;   LIBDOCS    a folder holding the linked libraries' LICENSE-<library>.txt
;   ICON       Orvane.ico
;   PUBLISHER, HOMEPAGE   from packaging/project.env
;   OUTFILE    the installer to write
; It installs into %LOCALAPPDATA%\Programs\Orvane without administrator
; rights, and over an earlier install (either build, any version) in place.

!ifndef ARCH | VERSION | EXE | DOCS | ICON | PUBLISHER | HOMEPAGE | OUTFILE
  !error "define ARCH, VERSION, EXE, DOCS, ICON, PUBLISHER, HOMEPAGE and OUTFILE"
!endif

Unicode true
!if "${ARCH}" == "win64"
  Target amd64-unicode
!else if "${ARCH}" == "win32"
  Target x86-unicode
!else
  !error "ARCH is ${ARCH}: win32 or win64"
!endif

!include MUI2.nsh
!include FileFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvane"
; The main dialog's window class and its captions (res/Orvane.rc; the
; program shows the second one while it records).
!define ORVANE_CLASS "#32770"
!define ORVANE_TITLE "Orvane"
!define ORVANE_TITLE_RECORDING "Orvane V0.02"
; Exit code of a setup or removal refused because Orvane runs (NSIS's own
; code for "aborted by the script").
!define EXIT_ORVANE_RUNNING 2

Name "Orvane"
Caption "Orvane ${VERSION} Setup"
UninstallCaption "Orvane Uninstall"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Orvane"
; An earlier install, of either build, is upgraded where it is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
BrandingText "Orvane ${VERSION} (${ARCH})"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Orvane"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "Orvane ${VERSION} Setup (${ARCH})"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "MIT licence, ${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\Orvane.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Orvane"
!insertmacro MUI_PAGE_LICENSE "${DOCS}\LICENSE.txt"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Orvane.exe cannot be replaced or removed while it runs: say so and let
; the user close it and retry; silently (/S), or on Cancel, end with
; EXIT_ORVANE_RUNNING.
!macro REFUSE_WHILE_RUNNING un
  Function ${un}RefuseWhileRunning
    retry:
      FindWindow $0 "${ORVANE_CLASS}" "${ORVANE_TITLE}"
      StrCmp $0 0 0 running
      FindWindow $0 "${ORVANE_CLASS}" "${ORVANE_TITLE_RECORDING}"
      StrCmp $0 0 done running
    running:
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "Orvane is running.$\r$\n$\r$\nClose Orvane, then choose Retry." /SD IDCANCEL IDRETRY retry
      SetErrorLevel ${EXIT_ORVANE_RUNNING}
      Quit
    done:
  FunctionEnd
!macroend
!insertmacro REFUSE_WHILE_RUNNING ""
!insertmacro REFUSE_WHILE_RUNNING "un."

Function .onInit
  Call RefuseWhileRunning
FunctionEnd

Function un.onInit
  Call un.RefuseWhileRunning
FunctionEnd

Section "Orvane"
  SetOutPath "$INSTDIR"
  File "/oname=Orvane.exe" "${EXE}"
  File "${DOCS}\LICENSE.txt"
  File "${DOCS}\README.txt"
  File /nonfatal "${LIBDOCS}\LICENSE-*.txt"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Orvane.lnk" "$INSTDIR\Orvane.exe" "" "$INSTDIR\Orvane.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Orvane"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Orvane.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Exactly what the installer put there. The settings under
; HKCU\Software\VARN2012\Orvane and whatever the user keeps elsewhere stay.
Section "Uninstall"
  Delete "$INSTDIR\Orvane.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE-*.txt"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Orvane.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
