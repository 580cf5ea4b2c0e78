@echo off
rem start-bbs.cmd: starts the BBS's emulator, but first puts back a swap of
rem the user files that a power failure or a crash cut short, so that the
rem BBS never finds USERS.BBS missing or out of step. The emulator starts
rem only when TALMERUNE ends with exit status 0: nothing was cut short, or
rem it was healed. Set the lines below to your folders: README.txt,
rem "Before the BBS starts". No parenthesis in these lines: some command
rem interpreters read one in a rem line inside the script's blocks.
setlocal
set "BBS=D:\DOSBOX\C\BBS"
set "TALMERUNE=C:\TALMERUN\talmerune.exe"
set "EMULATOR=C:\Program Files (x86)\DOSBox-0.74-3\DOSBox.exe"
set "EMULATOR_CONFIG=D:\DOSBOX\bbs.conf"

"%TALMERUNE%" -C "%BBS%" --go-back --quiet
if errorlevel 1 (
  echo.
  echo TALMERUNE could not put the BBS's files right: see its message above.
  echo The BBS is not started. README.txt, "When a swap was cut short", says what to do.
  pause
  exit /b 1
)
start "BBS" "%EMULATOR%" -conf "%EMULATOR_CONFIG%"
