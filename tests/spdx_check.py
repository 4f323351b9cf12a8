#!/usr/bin/env python3
"""spdx_check.py DIST VERSION GLIBC-VERSION: checks DIST's bill of materials.

Debian has no validator for SPDX documents, so this checks the SPDX 2.3
JSON form itself, for the fields the document uses: the fields each element
must have, no field SPDX does not define, the forms of identifiers, times,
checksums and licence expressions, and relationships between elements that
are there. Then what it says: it is sizemod VERSION's, every other file of
DIST is in it with its SHA-256, the program in each tar.gz and zip is the
one it lists, and each POSIX program links glibc (the one this machine's
libc6-dev is of, GLIBC-VERSION, for this machine's), each Windows program
the MinGW-w64 runtime.
"""
import glob
import hashlib
import json
import os
import re
import sys
import tarfile
import zipfile

dist, version, glibc_version = sys.argv[1:]
faults = []


def fault(text):
    faults.append(text)


documents = glob.glob(os.path.join(dist, "*.spdx.json"))
if [os.path.basename(d) for d in documents] != [f"sizemod-{version}.spdx.json"]:
    sys.exit(f"{dist}: not one bill of materials, sizemod-{version}.spdx.json: {documents}")
path = documents[0]
with open(path, encoding="utf-8") as f:
    doc = json.load(f)

# --- The form (SPDX 2.3, clauses 6, 7 and 11) -------------------------------
DOCUMENT_FIELDS = {"spdxVersion", "dataLicense", "SPDXID", "name", "documentNamespace", "creationInfo",
                   "packages", "relationships", "hasExtractedLicensingInfos", "comment", "files",
                   "snippets", "externalDocumentRefs", "documentDescribes", "annotations"}
PACKAGE_FIELDS = {"SPDXID", "name", "versionInfo", "packageFileName", "supplier", "originator",
                  "downloadLocation", "filesAnalyzed", "packageVerificationCode", "checksums", "homepage",
                  "sourceInfo", "licenseConcluded", "licenseInfoFromFiles", "licenseDeclared",
                  "licenseComments", "copyrightText", "summary", "description", "comment", "externalRefs",
                  "attributionTexts", "primaryPackagePurpose", "releaseDate", "builtDate", "validUntilDate",
                  "annotations", "hasFiles"}
PACKAGE_REQUIRED = {"SPDXID", "name", "downloadLocation"}
PURPOSES = {"APPLICATION", "FRAMEWORK", "LIBRARY", "CONTAINER", "OPERATING-SYSTEM", "DEVICE", "FIRMWARE",
            "SOURCE", "ARCHIVE", "FILE", "INSTALL", "OTHER"}
CHECKSUM_LENGTHS = {"SHA1": 40, "SHA224": 56, "SHA256": 64, "SHA384": 96, "SHA512": 128, "MD5": 32}
RELATIONSHIPS = {"DESCRIBES", "DESCRIBED_BY", "CONTAINS", "CONTAINED_BY", "GENERATED_FROM", "GENERATES",
                 "STATIC_LINK", "DYNAMIC_LINK", "DEPENDS_ON", "DEPENDENCY_OF", "BUILD_TOOL_OF", "OTHER"}
REF_CATEGORIES = {"SECURITY", "PACKAGE-MANAGER", "PERSISTENT-ID", "OTHER"}
# The SPDX licence list's identifiers the packages can hold; any other is
# a fault here until it is added (a misspelt or deprecated one, "LGPL-2.1+",
# is one).
LICENCES = {"MIT", "LGPL-2.1-or-later", "GPL-3.0-or-later", "ZPL-2.1", "CC0-1.0"}
EXCEPTIONS = {"GCC-exception-3.1"}
ID = re.compile(r"SPDXRef-[A-Za-z0-9.-]+\Z")

for field in sorted(set(doc) - DOCUMENT_FIELDS):
    fault(f"the document has a field SPDX 2.3 does not define: {field}")
for field, want in (("spdxVersion", "SPDX-2.3"), ("dataLicense", "CC0-1.0"), ("SPDXID", "SPDXRef-DOCUMENT")):
    if doc.get(field) != want:
        fault(f"{field} is {doc.get(field)!r}, not {want!r}")
if not doc.get("name"):
    fault("the document has no name")
if not re.match(r"[a-z][a-z0-9+.-]*://[^#\s]+\Z", doc.get("documentNamespace", "")):
    fault(f"documentNamespace is not a URI without a fragment: {doc.get('documentNamespace')!r}")
creation = doc.get("creationInfo", {})
if not re.match(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\Z", creation.get("created", "")):
    fault(f"creationInfo.created is not a UTC time to the second: {creation.get('created')!r}")
creators = creation.get("creators") or []
if not creators or not all(re.match(r"(Person|Organization|Tool): \S", c) for c in creators):
    fault(f"creationInfo.creators: {creators!r}")
extracted = {e.get("licenseId") for e in doc.get("hasExtractedLicensingInfos", [])
             if e.get("extractedText") and re.match(r"LicenseRef-[A-Za-z0-9.-]+\Z", e.get("licenseId", ""))}


def expression_ok(text):
    """A licence expression as SPDX 2.3's Annex D has them, of known identifiers."""
    if text in ("NONE", "NOASSERTION"):
        return True
    tokens = re.findall(r"\(|\)|[^\s()]+", text)
    depth, want_term, i = 0, True, 0
    while i < len(tokens):
        token = tokens[i]
        if want_term:
            if token == "(":
                depth += 1
            elif token in LICENCES or token in extracted:
                want_term = False
            else:
                return False
        elif token == ")":
            depth -= 1
            if depth < 0:
                return False
        elif token == "WITH":
            i += 1
            if i == len(tokens) or tokens[i] not in EXCEPTIONS:
                return False
        elif token in ("AND", "OR"):
            want_term = True
        else:
            return False
        i += 1
    return depth == 0 and not want_term


ids = {"SPDXRef-DOCUMENT"}
packages = {}
for package in doc.get("packages", []):
    name = package.get("SPDXID", "?")
    for field in sorted(set(package) - PACKAGE_FIELDS):
        fault(f"{name}: a field SPDX 2.3 does not define: {field}")
    for field in sorted(PACKAGE_REQUIRED - set(package)):
        fault(f"{name}: no {field}")
    if not ID.match(name) or name in ids:
        fault(f"{name}: not an SPDX identifier, or not the only one")
    ids.add(name)
    packages[name] = package
    if package.get("filesAnalyzed", True) is not False:
        fault(f"{name}: filesAnalyzed must be false: the document lists no files")
    location = package.get("downloadLocation", "")
    if location not in ("NONE", "NOASSERTION") and not re.match(r"https?://\S+\Z", location):
        fault(f"{name}: downloadLocation {location!r}")
    supplier = package.get("supplier", "NOASSERTION")
    if supplier != "NOASSERTION" and not re.match(r"(Person|Organization): [^()]+( \([^()]*\))?\Z", supplier):
        fault(f"{name}: supplier {supplier!r}")
    for checksum in package.get("checksums", []):
        length = CHECKSUM_LENGTHS.get(checksum.get("algorithm"))
        if not length or not re.match(r"[0-9a-f]{%d}\Z" % length, checksum.get("checksumValue", "")):
            fault(f"{name}: checksum {checksum!r}")
    for field in ("licenseConcluded", "licenseDeclared"):
        if field in package and not expression_ok(package[field]):
            fault(f"{name}: {field} is not a licence expression of known identifiers: {package[field]!r}")
    if package.get("primaryPackagePurpose", "OTHER") not in PURPOSES:
        fault(f"{name}: primaryPackagePurpose {package.get('primaryPackagePurpose')!r}")
    for ref in package.get("externalRefs", []):
        if ref.get("referenceCategory") not in REF_CATEGORIES or not ref.get("referenceType") or \
                not ref.get("referenceLocator"):
            fault(f"{name}: externalRef {ref!r}")
links = {}
for relationship in doc.get("relationships", []):
    a, kind, b = (relationship.get(k) for k in ("spdxElementId", "relationshipType", "relatedSpdxElement"))
    if a not in ids or b not in ids or kind not in RELATIONSHIPS:
        fault(f"a relationship between elements that are not there, or of no SPDX type: {relationship!r}")
    links.setdefault((a, kind), []).append(b)

# --- What it says -------------------------------------------------------------
if not any(p.get("name") == "sizemod" and p.get("versionInfo") == version and
           p.get("primaryPackagePurpose") == "SOURCE" for p in packages.values()):
    fault(f"no package for sizemod {version}'s source")
described = {packages[i]["packageFileName"]: packages[i] for i in links.get(("SPDXRef-DOCUMENT", "DESCRIBES"), [])}
files = sorted(f for f in os.listdir(dist) if f not in ("SHA256SUMS", "SHA256SUMS.asc", os.path.basename(path)))
if sorted(described) != files:
    fault(f"the document describes {sorted(described)}, not the files of {dist}: {files}")


def sha256(data):
    return hashlib.sha256(data).hexdigest()


for name, package in sorted(described.items()):
    if not os.path.isfile(os.path.join(dist, name)):
        continue
    with open(os.path.join(dist, name), "rb") as f:
        if package.get("checksums") != [{"algorithm": "SHA256", "checksumValue": sha256(f.read())}]:
            fault(f"{name}: its checksum in the document is not its SHA-256")
    programs = [packages[p] for p in links.get((package["SPDXID"], "CONTAINS"), [])]
    if len(programs) != 1:
        fault(f"{name}: the document lists {len(programs)} programs in it, not one")
        continue
    program = programs[0]
    components = {packages[c]["name"]: packages[c] for c in links.get((program["SPDXID"], "STATIC_LINK"), [])}
    windows = name.endswith((".zip", ".msi"))
    want = "mingw-w64" if windows else "glibc"
    if want not in components:
        fault(f"{name}: its program links no {want}, as the document has it: {sorted(components)}")
    if name.endswith(("_amd64.deb", ".x86_64.rpm", "-Linux-x86_64.tar.gz")) and \
            components.get("glibc", {}).get("versionInfo") != glibc_version:
        fault(f"{name}: its program's glibc is not {glibc_version}, this machine's")
    if program.get("licenseConcluded") != package.get("licenseConcluded"):
        fault(f"{name}: its licence is not that of the program it holds")
    # The program in an archive is the one the document names.
    data = None
    if name.endswith(".tar.gz"):
        with tarfile.open(os.path.join(dist, name)) as tar:
            data = tar.extractfile(f"{name[:-7]}/{program['packageFileName']}").read()
    elif name.endswith(".zip"):
        with zipfile.ZipFile(os.path.join(dist, name)) as z:
            data = z.read(f"{name[:-4]}/{program['packageFileName']}")
    if data is not None and program.get("checksums") != [{"algorithm": "SHA256", "checksumValue": sha256(data)}]:
        fault(f"{name}: its {program['packageFileName']} is not the program the document lists")

for text in faults:
    print(f"{os.path.basename(path)}: {text}")
if faults:
    sys.exit(1)
print(f"{os.path.basename(path)}: SPDX 2.3 in form; {len(described)} packages with their checksums; "
      f"glibc in the POSIX programs ({glibc_version} here), the MinGW-w64 runtime in the Windows ones")
