#!/usr/bin/env python3
"""Checks the release's SPDX document against the release itself, found again by other means than the
ones that wrote it: the Linux binaries' shared libraries as the system's loader resolves them, and the
Windows dependencies as scripts/windows-deps recorded them. Prints each problem; exits 1 when any.

    check_spdx.py structure SPDX DIST
    check_spdx.py linux SPDX UNPACKED_LINUX_ARCHIVE
    check_spdx.py windows SPDX WINDOWS_DEPS_PREFIX
"""

import hashlib
import json
import os
import re
import subprocess
import sys

problems = []


def expect(condition, problem):
    if not condition:
        problems.append(problem)


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def dpkg_version(package):
    return run("dpkg-query", "-W", "-f", "${Version}", package)


def dpkg_owner(path):
    for name in (path, os.path.realpath(path)):
        result = subprocess.run(["dpkg-query", "-S", name], capture_output=True, text=True)
        if result.returncode == 0:
            return result.stdout.split(":")[0]
    problems.append(f"no Debian package owns {path}")
    return None


def links(document, platform):
    """{(name, version): relationship} of the packages the bundle of platform relates to."""
    by_id = {package["SPDXID"]: package for package in document["packages"]}
    found = {}
    for relation in document["relationships"]:
        if relation["spdxElementId"] == f"SPDXRef-{platform}-Kavo":
            package = by_id[relation["relatedSpdxElement"]]
            found[(package["name"], package["versionInfo"])] = relation["relationshipType"]
    return found


def check_structure(document, dist):
    expect(document.get("spdxVersion") == "SPDX-2.3", "spdxVersion is not SPDX-2.3")
    expect(document.get("dataLicense") == "CC0-1.0", "dataLicense is not CC0-1.0")
    expect(document.get("SPDXID") == "SPDXRef-DOCUMENT", "the document's SPDXID is not SPDXRef-DOCUMENT")
    expect(re.match(r"^https?://[^#\s]+$", document.get("documentNamespace", "")), "no valid documentNamespace")
    created = document.get("creationInfo", {})
    expect(re.match(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$", created.get("created", "")), "no valid creation time")
    expect(created.get("creators") and all(re.match(r"^(Tool|Organization|Person): \S", creator)
                                           for creator in created["creators"]), "no valid creators")
    declared = {info["licenseId"] for info in document.get("hasExtractedLicensingInfos", [])}
    ids = [package.get("SPDXID", "") for package in document["packages"]]
    expect(len(ids) == len(set(ids)), "two packages share an SPDXID")
    for package in document["packages"]:
        name = package.get("SPDXID")
        expect(re.match(r"^SPDXRef-[A-Za-z0-9.-]+$", name or ""), f"invalid SPDXID {name}")
        for field in ("name", "versionInfo", "downloadLocation", "licenseConcluded", "licenseDeclared",
                      "copyrightText"):
            expect(package.get(field), f"{name} has no {field}")
        expect(package.get("filesAnalyzed") is False, f"{name} does not say its files were not analysed")
        if package.get("name") not in ("Kavo", "API_LEC"):
            expect(package.get("licenseDeclared") != "NOASSERTION", f"{name} has no licence")
        for reference in re.findall(r"LicenseRef-[A-Za-z0-9.-]+", package.get("licenseDeclared", "")):
            expect(reference in declared, f"{name} names {reference}, which the document does not declare")
    known = set(ids) | {"SPDXRef-DOCUMENT"}
    for relation in document["relationships"]:
        expect(relation["spdxElementId"] in known and relation["relatedSpdxElement"] in known,
               f"a relationship names an unknown element: {relation}")
    reached = {relation["relatedSpdxElement"] for relation in document["relationships"]}
    expect(set(ids) <= reached, "a package is related to nothing")
    described = [package for package in document["packages"] if any(
        relation["relationshipType"] == "DESCRIBES" and relation["relatedSpdxElement"] == package["SPDXID"]
        for relation in document["relationships"])]
    archives = sorted(name for name in os.listdir(dist) if name.endswith((".zip", ".tar.gz")))
    expect(sorted(package.get("packageFileName", "") for package in described) == archives,
           f"the document describes {[p.get('packageFileName') for p in described]}, not the archives {archives}")
    for package in described:
        path = os.path.join(dist, package.get("packageFileName", ""))
        if os.path.exists(path):
            with open(path, "rb") as data:
                digest = hashlib.sha256(data.read()).hexdigest()
            expect(package.get("checksums") == [{"algorithm": "SHA256", "checksumValue": digest}],
                   f"the checksum of {package['packageFileName']} is not the archive's")


def check_linux(document, unpacked):
    """Every shared library the shipped ELF files need, resolved by the system's loader cache, is listed
    as dynamically linked with the version dpkg has, and nothing else is."""
    cache = {}
    for line in run("ldconfig", "-p").splitlines():
        match = re.match(r"^\s*(\S+) \(([^)]*)\) => (\S+)$", line)
        if match and "x86-64" in match.group(2):
            cache.setdefault(match.group(1), match.group(3))
    expected = set()
    reader = False
    for root, _, files in os.walk(unpacked):
        for file in files:
            path = os.path.join(root, file)
            with open(path, "rb") as data:
                if os.path.islink(path) or data.read(4) != b"\x7fELF":
                    continue
            for needed in re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", run("readelf", "-dW", path)):
                if needed == "libapi_lec.so":
                    reader = True
                elif needed not in cache:
                    problems.append(f"{file} needs {needed}, which the system does not have")
                else:
                    owner = dpkg_owner(cache[needed])
                    if owner:
                        expected.add((owner, dpkg_version(owner)))
    listed = links(document, "linux-x64")
    dynamic = {key for key, kind in listed.items() if kind == "DYNAMIC_LINK" and key[0] != "API_LEC"}
    expect(dynamic == expected, f"dynamically linked: listed {sorted(dynamic)}, the binaries need {sorted(expected)}")
    expect(reader == (("API_LEC", "NOASSERTION") in listed), "the reader library is not listed as the binaries need it")
    for (name, version), kind in listed.items():
        if kind == "STATIC_LINK":
            expect(dpkg_version(name) == version, f"{name} {version} is not the installed version")


def check_windows(document, prefix):
    """The libraries scripts/windows-deps built are listed as statically linked with the source versions
    it recorded, the time-zone data as shipped, and every Debian package with the installed version."""
    with open(os.path.join(prefix, "versions"), encoding="utf-8") as listing:
        built = dict(line.strip().split("=", 1) for line in listing if "=" in line)
    listed = links(document, "windows-x64")
    for source, version in built.items():
        kind = "CONTAINS" if source == "tzdata" else "STATIC_LINK"
        expect(listed.get((source, version)) == kind, f"{source} {version} is not listed as {kind}")
    for package in ("libz-mingw-w64-dev", "mingw-w64-x86-64-dev"):
        expect(listed.get((package, dpkg_version(package))) == "STATIC_LINK", f"{package} is not listed as linked")
    expect(listed.get(("API_LEC", "NOASSERTION")) == "DYNAMIC_LINK", "the reader library is not listed")
    for (name, version), kind in listed.items():
        if name not in built and name != "API_LEC":
            expect(dpkg_version(name) == version, f"{name} {version} is not the installed version")


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("structure", "linux", "windows"):
        sys.exit(__doc__)
    with open(sys.argv[2], encoding="utf-8") as data:
        document = json.load(data)
    {"structure": check_structure, "linux": check_linux, "windows": check_windows}[sys.argv[1]](document, sys.argv[3])
    for problem in problems:
        print("  " + problem)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
