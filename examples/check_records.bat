@echo off
rem Tells, by sizemod's exit code, whether FILE is made of whole
rem 512-byte records.
rem Usage: check_records.bat FILE
rem (in double quotes if it holds a space or &)
rem When sizemod.exe is not on PATH, first set SIZEMOD to its path,
rem with the quotes around the whole assignment:
rem   set "SIZEMOD=C:\Program Files\sizemod\sizemod.exe"
setlocal DisableDelayedExpansion
if not defined SIZEMOD set "SIZEMOD=sizemod.exe"
set "SIZEMOD=%SIZEMOD:"=%"
set "name=%~1"
rem From here on the name is read as !name!, so that & and ( )
rem in it stay text.
setlocal EnableDelayedExpansion
"!SIZEMOD!" -512 "!name!" 2>nul
rem "if errorlevel N" holds for exit code N or more,
rem so 2 is tested before 1.
if errorlevel 2 goto cannot
if errorlevel 1 goto partial
echo !name!: whole records
exit /b 0
:partial
echo !name!: partial record at the end
exit /b 1
:cannot
echo !name!: cannot check
exit /b 2
