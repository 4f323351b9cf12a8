# Tells, by sizemod's exit code, whether FILE is made of whole
# 512-byte records.
# Usage: .\check_records.ps1 FILE
# When sizemod.exe is not on PATH, first set SIZEMOD to its path:
#   $env:SIZEMOD = 'C:\Program Files\sizemod\sizemod.exe'
param([Parameter(Mandatory = $true)][string]$File)
$sizemod = if ($env:SIZEMOD) { $env:SIZEMOD } else { 'sizemod.exe' }
& $sizemod -512 $File 2>$null
switch ($LASTEXITCODE) {
  0 { "${File}: whole records" }
  1 { "${File}: partial record at the end"; exit 1 }
  default { "${File}: cannot check"; exit 2 }
}
