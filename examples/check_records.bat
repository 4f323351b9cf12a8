@echo off
rem Tells, by sizemod's exit code, whether FILE is made of whole 512-byte records.
rem Usage: check_records.bat FILE    (set SIZEMOD to the program's path if it is not on PATH)
if "%SIZEMOD%"=="" set SIZEMOD=sizemod.exe
"%SIZEMOD%" -512 %1 2>nul
if errorlevel 2 goto cannot
if errorlevel 1 goto partial
echo %~1: whole records
exit /b 0
:partial
echo %~1: partial record at the end
exit /b 1
:cannot
echo %~1: cannot check
exit /b 2
