#!/usr/bin/env python3
"""The release's bill of materials, an SPDX 2.3 document in JSON.

    spdx.py ROWS DIST VERSION EPOCH SUPPLIER OUT

ROWS is what cmake/scripts/package.sh wrote of each program, the components
linked into it (cmake/scripts/notices.sh's program_components) and each
package, tab-separated:
    program   ID LABEL PATH SHA256 LICENCE
    component ID KEY SOURCE VERSION LICENCE NAME PACKAGE PACKAGE-VERSION VIA VIA-VERSION FILES
    file      NAME ID PURPOSE
Each package file is read from DIST for its checksum. The document is the
same bytes for the same inputs: its time is EPOCH, and its namespace is
drawn from what it describes.
"""
import hashlib
import json
import sys
import time
from urllib.parse import quote

rows_file, dist, version, epoch, supplier, out = sys.argv[1:]
# SPDX writes a person or organization as "NAME (EMAIL)".
supplier = supplier.replace(" <", " (").replace(">", ")")
rows = [line.rstrip("\n").split("\t") for line in open(rows_file, encoding="utf-8") if line.strip()]


def spdx_id(*parts):
    return "SPDXRef-" + "-".join("".join(c if c.isalnum() or c == "." else "-" for c in p) for p in parts)


def snapshot(source, ver):
    return f"https://snapshot.debian.org/package/{source}/{quote(ver, safe='')}/"


def purl(source, ver):
    return f"pkg:deb/debian/{source}@{quote(ver, safe='')}?arch=source"


source_id = spdx_id("sizemod", "source")
packages = [{
    "SPDXID": source_id,
    "name": "sizemod",
    "versionInfo": version,
    "supplier": "Organization: " + supplier,
    "downloadLocation": "NOASSERTION",
    "filesAnalyzed": False,
    "licenseConcluded": "MIT",
    "licenseDeclared": "MIT",
    "copyrightText": "Copyright (c) 2026 the sizemod developers",
    "primaryPackagePurpose": "SOURCE",
    "comment": "sizemod's own source, from which each program below is built",
}]
relationships = []
licences = {}
for row in rows:
    kind = row[0]
    if kind == "program":
        ident, label, path, sha256, licence = row[1:]
        licences[ident] = licence
        pid = spdx_id("program", ident)
        packages.append({
            "SPDXID": pid,
            "name": "sizemod",
            "versionInfo": version,
            "packageFileName": path,
            "supplier": "Organization: " + supplier,
            "downloadLocation": "NOASSERTION",
            "filesAnalyzed": False,
            "checksums": [{"algorithm": "SHA256", "checksumValue": sha256}],
            "licenseConcluded": licence,
            "licenseDeclared": licence,
            "copyrightText": "NOASSERTION",
            "primaryPackagePurpose": "APPLICATION",
            "comment": f"the program for {label}, linked statically",
        })
        relationships.append({"spdxElementId": pid, "relationshipType": "GENERATED_FROM",
                              "relatedSpdxElement": source_id})
    elif kind == "component":
        ident, key, source, ver, licence, name, package, pver, via, viaver, files = row[1:]
        cid = spdx_id(ident, key)
        comment = f"the program holds code of {files.replace(',', ', ')} of the Debian package {package} {pver}"
        if via:
            comment += f", built from Debian's source package {via} {viaver}"
        packages.append({
            "SPDXID": cid,
            "name": source,
            "versionInfo": ver,
            "description": name,
            "supplier": "Organization: Debian",
            "downloadLocation": snapshot(source, ver),
            "filesAnalyzed": False,
            "licenseConcluded": licence,
            "licenseDeclared": licence,
            "copyrightText": "NOASSERTION",
            "primaryPackagePurpose": "LIBRARY",
            "externalRefs": [{"referenceCategory": "PACKAGE-MANAGER", "referenceType": "purl",
                              "referenceLocator": purl(source, ver)}],
            "comment": comment,
        })
        relationships.append({"spdxElementId": spdx_id("program", ident), "relationshipType": "STATIC_LINK",
                              "relatedSpdxElement": cid})
    elif kind == "file":
        name, ident, purpose = row[1:]
        with open(f"{dist}/{name}", "rb") as f:
            sha256 = hashlib.sha256(f.read()).hexdigest()
        fid = spdx_id("package", name)
        packages.append({
            "SPDXID": fid,
            "name": name,
            "versionInfo": version,
            "packageFileName": name,
            "supplier": "Organization: " + supplier,
            "downloadLocation": "NOASSERTION",
            "filesAnalyzed": False,
            "checksums": [{"algorithm": "SHA256", "checksumValue": sha256}],
            "licenseConcluded": licences[ident],
            "licenseDeclared": licences[ident],
            "copyrightText": "NOASSERTION",
            "primaryPackagePurpose": purpose,
        })
        relationships.append({"spdxElementId": "SPDXRef-DOCUMENT", "relationshipType": "DESCRIBES",
                              "relatedSpdxElement": fid})
        relationships.append({"spdxElementId": fid, "relationshipType": "CONTAINS",
                              "relatedSpdxElement": spdx_id("program", ident)})
    else:
        sys.exit(f"spdx.py: {rows_file}: a row of an unknown kind: {kind}")

# What the document describes decides its name, so that another release is
# another document and the same one the same.
digest = hashlib.sha256(json.dumps([packages, relationships], sort_keys=True).encode()).hexdigest()
document = {
    "spdxVersion": "SPDX-2.3",
    "dataLicense": "CC0-1.0",
    "SPDXID": "SPDXRef-DOCUMENT",
    "name": f"sizemod-{version}",
    "documentNamespace": f"https://sizemod.org/spdx/sizemod-{version}-{digest[:32]}",
    "creationInfo": {
        "created": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(int(epoch))),
        "creators": ["Organization: " + supplier, "Tool: sizemod-package.sh-" + version],
    },
    "packages": packages,
    "relationships": relationships,
}
if any("LicenseRef-public-domain" in p["licenseConcluded"] for p in packages):
    document["hasExtractedLicensingInfos"] = [{
        "licenseId": "LicenseRef-public-domain",
        "name": "public domain",
        "extractedText": "The MinGW-w64 runtime's start-up code (mingw-w64-crt/crt) is in the public "
                         "domain, as Debian's mingw-w64 package's copyright file states.",
    }]
with open(out, "w", encoding="utf-8") as f:
    json.dump(document, f, indent=2, ensure_ascii=False)
    f.write("\n")
