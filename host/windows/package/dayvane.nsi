; Dayvane's per-user installer. makensis is run by scripts/package-windows.sh with
;   -DSOURCE_DIR=<the program folder> -DUNINSTALL_LIST=<its Delete/RMDir lines>
;   -DOUT_FILE=<setup exe> -DVERSION=<x.y.z>
; Installs below the user's local programs folder without administrator rights, adds a
; Start-menu entry and an uninstaller registered in the user's "Apps" list.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!ifndef SOURCE_DIR
  !error "SOURCE_DIR is not set"
!endif
!ifndef UNINSTALL_LIST
  !error "UNINSTALL_LIST is not set"
!endif
!ifndef OUT_FILE
  !error "OUT_FILE is not set"
!endif
!ifndef VERSION
  !define VERSION "0.0.0"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Dayvane"

Name "Dayvane"
OutFile "${OUT_FILE}"
InstallDir "$LOCALAPPDATA\Programs\Dayvane"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Dayvane"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File /r "${SOURCE_DIR}/*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; The shortcut starts the program in the user's own folder: appointments are kept below the
  ; working directory, so they stay with the user and survive an uninstall or an update.
  SetOutPath "$PROFILE"
  CreateShortcut "$SMPROGRAMS\Dayvane.lnk" "$INSTDIR\dayvane.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Dayvane"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Quenmoor"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\dayvane.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes the files it installed and the folders they leave empty, nothing else: the user's
; appointments (below the working directory) and preferences are theirs and stay.
Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\Dayvane.lnk"
  !include "${UNINSTALL_LIST}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
