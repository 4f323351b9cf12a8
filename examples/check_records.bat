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
set "attributes=%~a1"
rem From here on the name is read as !name!, so that & and ( )
rem in it stay text.
setlocal EnableDelayedExpansion
rem Size 0 divides by anything, so an empty file, a directory and
rem a device are refused before sizemod is asked: a directory's
rem attributes (%~a1) begin with d, an empty file's size (%~z1) is
rem 0, and a device (NUL) exists with no size. A name that is not
rem there goes to sizemod, which cannot check it.
if "%attributes:~0,1%"=="d" goto directory
if "%~z1"=="0" goto empty
if "%~z1"=="" if defined name if exist "!name!" goto device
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
:directory
echo !name!: a directory, not a file
exit /b 2
:device
echo !name!: a device, not a file
exit /b 2
:empty
echo !name!: empty, no records
exit /b 1
