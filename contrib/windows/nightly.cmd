@echo off
rem nightly.cmd: the night's maintenance of the BBS's user base, for Task
rem Scheduler. Set the four lines below to your folders and option words:
rem README.txt, "The nightly run". Each night adds one summary line to
rem maint.log in the BBS's folder; what needs the sysop goes to maint.err.
setlocal
set "BBS=D:\DOSBOX\C\BBS"
set "DRIVE_C=D:\DOSBOX\C"
set "TALMERUNE=C:\TALMERUN\talmerune.exe"
set "WORDS=Ram3 Llow10 Lnor20 Lvip50 FnorD4 FlowC5 Del30 Kil5 FvipD1 Log"

rem To stop the emulator around the run, when no caller can be on at this
rem hour, take "rem " away from the two lines below and from the last one.
rem taskkill /IM DOSBox.exe >nul 2>&1
rem timeout /t 10 /nobreak >nul

"%TALMERUNE%" -C "%BBS%" --quiet --drive "C=%DRIVE_C%" %WORDS% >>"%BBS%\maint.log" 2>>"%BBS%\maint.err"
set STATUS=%errorlevel%

rem start "BBS" "%~dp0start-bbs.cmd"
exit /b %STATUS%
