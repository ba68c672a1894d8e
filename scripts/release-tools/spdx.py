#!/usr/bin/env python3
"""Writes the release's SPDX 2.3 document: each archive, and every library linked into (or shipped in)
its bundle with its exact Debian version and its licence.

    spdx.py OUTPUT VERSION COMMIT EPOCH [--linux ARCHIVE STAGE BUILD_DIR] [--windows ARCHIVE STAGE BUILD_DIR PREFIX]

STAGE: the folder packed into ARCHIVE; BUILD_DIR: the build it comes from (its link maps); PREFIX:
scripts/windows-deps's prefix.
"""

import argparse
import hashlib
import json
import os
import sys
import time
import urllib.parse

import linked

# The licence each Debian source package declares for what the bundles take from it (its
# debian/copyright file), as an SPDX expression.
LICENCES = {
    "openssl": "Apache-2.0",
    "curl": "curl",
    "zlib": "Zlib",
    "libz-mingw-w64": "Zlib",
    "libjsoncpp": "MIT OR LicenseRef-public-domain",
    "pugixml": "MIT",
    "fmtlib": "MIT",
    "howardhinnant-date": "MIT",
    "pcsc-lite": "BSD-3-Clause",
    "glibc": "LGPL-2.1-or-later",
    "gcc-12": "GPL-3.0-or-later WITH GCC-exception-3.1",
    "gcc-mingw-w64": "GPL-3.0-or-later WITH GCC-exception-3.1",
    "mingw-w64": "ZPL-2.1 AND MIT",
    "tzdata": "LicenseRef-public-domain",
    "unicode-cldr-core": "Unicode-DFS-2016",
}

EXTRACTED_LICENCES = [{
    "licenseId": "LicenseRef-public-domain",
    "name": "Public domain",
    "extractedText": "The authors dedicate the work to the public domain (see the Debian package's "
                     "copyright file).",
}]

SYSTEMS = {"linux": "linux-x64", "windows": "windows-x64"}
LINKS = {"static": "STATIC_LINK", "dynamic": "DYNAMIC_LINK", "contains": "CONTAINS"}
HOW = {"static": "linked in from", "dynamic": "loaded at run time as", "contains": "shipped in the bundle"}


def spdx_id(*parts):
    return "SPDXRef-" + "-".join("".join(c if c.isalnum() or c == "." else "-" for c in part) for part in parts)


def sha256(path):
    with open(path, "rb") as data:
        return hashlib.sha256(data.read()).hexdigest()


def purl(library):
    version = urllib.parse.quote(library["version"], safe=".-_~")
    return f"pkg:deb/debian/{library['name']}@{version}?arch={library['arch']}"


def library_package(platform, library):
    package = {
        "SPDXID": spdx_id(platform, library["name"]),
        "name": library["name"],
        "versionInfo": library["version"],
        "downloadLocation": "NOASSERTION",
        "filesAnalyzed": False,
        "licenseConcluded": "NOASSERTION",
        "copyrightText": "NOASSERTION",
        "comment": f"{HOW[library['link']]}: {', '.join(library['files'])}",
    }
    if library["kind"] == "deployer":
        package.update(
            name="API_LEC",
            licenseDeclared="NOASSERTION",
            comment="The reader library the plug-in imports (" + ", ".join(library["files"]) + "); not shipped: "
                    "it comes with the card system's reader software the deployer installs.")
        return package
    source = library["source"]
    if source not in LICENCES:
        sys.exit(f"spdx.py: no licence known for the Debian source package {source}: add it to LICENCES")
    package.update(
        supplier="Organization: Debian",
        licenseDeclared=LICENCES[source],
        sourceInfo=f"Debian source package {source} {library['source_version']}",
        externalRefs=[{"referenceCategory": "PACKAGE-MANAGER", "referenceType": "purl",
                       "referenceLocator": purl(library)}])
    if library["kind"] == "source":
        package["comment"] += "; built from the source package by scripts/windows-deps"
    return package


def bundle_packages(system, archive, build_dir, binaries, prefix, version, commit):
    platform = SYSTEMS[system]
    bundle = {
        "SPDXID": spdx_id(platform, "Kavo"),
        "name": "Kavo",
        "versionInfo": version,
        "packageFileName": os.path.basename(archive),
        "checksums": [{"algorithm": "SHA256", "checksumValue": sha256(archive)}],
        "downloadLocation": "NOASSERTION",
        "filesAnalyzed": False,
        "primaryPackagePurpose": "LIBRARY",
        "licenseConcluded": "NOASSERTION",
        "licenseDeclared": "NOASSERTION",
        "copyrightText": "NOASSERTION",
        "sourceInfo": f"built from commit {commit}",
        "comment": f"The 4D plug-in Kavo.bundle for {platform} and the support tool kavo-doctor.",
    }
    packages, relationships = [bundle], [
        {"spdxElementId": "SPDXRef-DOCUMENT", "relationshipType": "DESCRIBES", "relatedSpdxElement": bundle["SPDXID"]}]
    for library in linked.bundle_libraries(system, build_dir, binaries, prefix):
        package = library_package(platform, library)
        if any(known["SPDXID"] == package["SPDXID"] for known in packages):
            # One package linked two ways (a Linux library both shared and static): keep one entry.
            package["SPDXID"] += "-" + library["link"]
        packages.append(package)
        relationships.append({"spdxElementId": bundle["SPDXID"], "relationshipType": LINKS[library["link"]],
                              "relatedSpdxElement": package["SPDXID"]})
    return packages, relationships


def binaries(stage):
    """The executable files of a staged bundle: ELF or PE files."""
    found = []
    for root, _, files in os.walk(stage):
        for name in files:
            path = os.path.join(root, name)
            if not os.path.islink(path):
                with open(path, "rb") as data:
                    magic = data.read(4)
                    if magic == b"\x7fELF" or magic[:2] == b"MZ":
                        found.append(path)
    return sorted(found)


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    for name in ("output", "version", "commit"):
        parser.add_argument(name)
    parser.add_argument("epoch", type=int)
    parser.add_argument("--linux", nargs=3, metavar=("ARCHIVE", "STAGE", "BUILD_DIR"))
    parser.add_argument("--windows", nargs=4, metavar=("ARCHIVE", "STAGE", "BUILD_DIR", "PREFIX"))
    arguments = parser.parse_args()
    bundles = []
    if arguments.linux:
        bundles.append(("linux", *arguments.linux, None))
    if arguments.windows:
        bundles.append(("windows", *arguments.windows))
    packages, relationships = [], []
    for system, archive, stage, build_dir, prefix in bundles:
        more_packages, more_relationships = bundle_packages(system, archive, build_dir, binaries(stage), prefix,
                                                            arguments.version, arguments.commit)
        packages += more_packages
        relationships += more_relationships
    version, commit, epoch = arguments.version, arguments.commit, arguments.epoch
    document = {
        "spdxVersion": "SPDX-2.3",
        "dataLicense": "CC0-1.0",
        "SPDXID": "SPDXRef-DOCUMENT",
        "name": f"Kavo-{version}",
        "documentNamespace": f"https://spdx.org/spdxdocs/Kavo-{version}-{commit}",
        "creationInfo": {"created": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(epoch)),
                         "creators": ["Tool: kavo-scripts-release"]},
        "comment": "The libraries linked into each bundle of the release, with their Debian versions. Windows "
                   "system libraries the Windows bundle imports are not listed.",
        "packages": packages,
        "relationships": relationships,
        "hasExtractedLicensingInfos": EXTRACTED_LICENCES,
    }
    with open(arguments.output, "w", encoding="utf-8") as out:
        json.dump(document, out, indent=2, sort_keys=True, ensure_ascii=False)
        out.write("\n")


if __name__ == "__main__":
    main()
