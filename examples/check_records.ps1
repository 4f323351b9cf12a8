# Tells, by sizemod's exit code, whether FILE is made of whole
# 512-byte records.
# Usage: .\check_records.ps1 FILE
# When sizemod.exe is not on PATH, first set SIZEMOD to its path:
#   $env:SIZEMOD = 'C:\Program Files\sizemod\sizemod.exe'
param([Parameter(Mandatory = $true)][string]$File)
$sizemod = if ($env:SIZEMOD) { $env:SIZEMOD } else { 'sizemod.exe' }
# Size 0 divides by anything, so an empty file, a directory and a
# device are refused before sizemod is asked (Windows gives a
# device's full path as \\.\NAME: NUL is \\.\NUL). A name that is
# not there goes to sizemod, which cannot check it.
$full = try { [IO.Path]::GetFullPath($File) } catch { '' }
if ($full.StartsWith('\\.\')) {
  "${File}: a device, not a file"; exit 2
}
if (Test-Path -LiteralPath $File -PathType Container) {
  "${File}: a directory, not a file"; exit 2
}
if ((Test-Path -LiteralPath $File -PathType Leaf) -and
    (Get-Item -LiteralPath $File -Force).Length -eq 0) {
  "${File}: empty, no records"; exit 1
}
& $sizemod -512 $File 2>$null
switch ($LASTEXITCODE) {
  0 { "${File}: whole records" }
  1 { "${File}: partial record at the end"; exit 1 }
  default { "${File}: cannot check"; exit 2 }
}
