"""What the shipped binaries of a release build linked, named as Debian packages.

The link maps the build writes (KAVO_RELEASE) say which archives gave members and which other files the
linker loaded; the binaries' own dynamic sections say which shared libraries they need. A file of the
build itself is the plug-in's own code; a static library of scripts/windows-deps comes from the Debian
source package it was built from; any other file belongs to the Debian package dpkg says owns it.
"""

import os
import re
import subprocess

# The reader library is imported under this name and comes with the deployer's card system.
READER_LIBRARY = {"libapi_lec.so", "api_lec.dll"}

# The static libraries scripts/windows-deps installs, by the source package each is built from.
WINDOWS_DEPS_ARCHIVES = {
    "libcrypto.a": "openssl",
    "libssl.a": "openssl",
    "libcurl.a": "curl",
    "libjsoncpp.a": "libjsoncpp",
    "libpugixml.a": "pugixml",
    "libfmt.a": "fmtlib",
    "libdate-tz.a": "howardhinnant-date",
}

# What scripts/windows-deps puts in the Windows bundle's time-zone folder beside the tzdata source files.
WINDOWS_ZONES = "/usr/share/unicode/cldr/common/supplemental/windowsZones.xml"

_ARCHIVE_MEMBER = re.compile(r"^(\S.*?\.a)\([^()]+\)")


def read_link_map(path):
    """(archives that gave members, the other files loaded), as written in a GNU ld map."""
    archives, loaded = set(), set()
    section = None
    with open(path, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if line.startswith("Archive member included"):
                section = "archives"
            elif line in ("Discarded input sections", "Allocating common symbols", "Memory Configuration") or \
                    line.startswith("As-needed library included"):
                section = None
            elif section == "archives":
                match = _ARCHIVE_MEMBER.match(line)
                if match:
                    archives.add(match.group(1))
            if line.startswith("LOAD "):
                loaded.add(line[len("LOAD "):])
    return archives, {path for path in loaded if not path.endswith(".a")}


def _run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def needed_libraries(binary, system):
    """The shared libraries a binary needs by name: NEEDED entries, or the DLLs a PE file imports."""
    if system == "linux":
        return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", _run("readelf", "-dW", binary))
    return re.findall(r"DLL Name: (\S+)", _run("x86_64-w64-mingw32-objdump", "-p", binary))


def shared_object_name(path):
    try:
        found = re.search(r"\(SONAME\)\s+Library soname: \[([^\]]+)\]", _run("readelf", "-dW", path))
    except subprocess.CalledProcessError:
        return None  # a linker script, such as libc.so
    return found.group(1) if found else None


def _dpkg_owner(path):
    """The binary package that owns a file (for a link to a shared library, its target), trying the names
    merged /usr gives it."""
    candidates = []
    for name in (os.path.realpath(path), os.path.normpath(path)):
        candidates += [name, name[len("/usr"):] if name.startswith("/usr/") else "/usr" + name]
    for name in candidates:
        result = subprocess.run(["dpkg-query", "-S", name], capture_output=True, text=True)
        if result.returncode == 0:
            owners = result.stdout.splitlines()[0].rsplit(": ", 1)[0]
            return owners.split(", ")[0]
    raise SystemExit(f"linked.py: no Debian package owns {path}")


def debian_binary_package(path):
    fields = _run("dpkg-query", "-W", "-f", "${Package}\t${Version}\t${Architecture}\t${source:Package}\t"
                  "${source:Version}", _dpkg_owner(path)).split("\t")
    name, version, arch, source, source_version = fields
    return {"name": name, "version": version, "kind": "binary", "arch": arch, "source": source,
            "source_version": source_version}


def windows_deps_versions(prefix):
    with open(os.path.join(prefix, "versions"), encoding="utf-8") as listing:
        return dict(line.strip().split("=", 1) for line in listing if "=" in line)


def _source_package(source, versions):
    return {"name": source, "version": versions[source], "kind": "source", "arch": "source",
            "source": source, "source_version": versions[source]}


class Libraries:
    """The packages of one bundle, each with how it is linked and the files that brought it in."""

    def __init__(self):
        self.by_key = {}

    def add(self, package, link, file_name):
        key = (package["name"], link)
        entry = self.by_key.setdefault(key, dict(package, link=link, files=set()))
        entry["files"].add(os.path.basename(file_name))

    def sorted(self):
        return [dict(entry, files=sorted(entry["files"])) for _, entry in sorted(self.by_key.items())]


def _is_own(path, build_dir):
    if not os.path.isabs(path):
        return True  # the linker ran in the build folder
    return os.path.realpath(path).startswith(os.path.realpath(build_dir) + os.sep)


def _static_package(path, build_dir, prefix, versions):
    if _is_own(path, build_dir):
        return None
    if prefix and os.path.realpath(path).startswith(os.path.realpath(prefix) + os.sep):
        source = WINDOWS_DEPS_ARCHIVES.get(os.path.basename(path))
        if source is None:
            raise SystemExit(f"linked.py: {path} is not a library scripts/windows-deps is known to build")
        return _source_package(source, versions)
    return debian_binary_package(path)


def bundle_libraries(system, build_dir, binaries, prefix=None):
    """The Debian packages linked into, or shipped in, the bundle of one system."""
    versions = windows_deps_versions(prefix) if prefix else {}
    libraries = Libraries()
    loaded_shared = {}
    for binary in binaries:
        link_map = os.path.join(build_dir, "link-maps", os.path.basename(binary).split(".")[0] + ".map")
        archives, loaded = read_link_map(link_map)
        for path in archives | {path for path in loaded if path.endswith(".o") or path.endswith(".obj")}:
            package = _static_package(path, build_dir, prefix, versions)
            if package:
                libraries.add(package, "static", path)
        if system == "linux":
            for path in loaded:
                if not path.endswith(".o") and not _is_own(path, build_dir):
                    soname = shared_object_name(path)
                    if soname:
                        loaded_shared[soname] = path
        for needed in needed_libraries(binary, system):
            if needed.lower() in READER_LIBRARY:
                libraries.add({"name": "reader-library", "version": "NOASSERTION", "kind": "deployer",
                               "arch": "", "source": "", "source_version": ""}, "dynamic", needed)
            elif system == "linux":
                if needed not in loaded_shared:
                    raise SystemExit(f"linked.py: {binary} needs {needed}, which its link map does not name")
                libraries.add(debian_binary_package(loaded_shared[needed]), "dynamic", needed)
            # On Windows every other import is a system library of Windows itself.
    if system == "windows":
        libraries.add(_source_package("tzdata", versions), "contains", "tzdata")
        libraries.add(debian_binary_package(WINDOWS_ZONES), "contains", WINDOWS_ZONES)
    return libraries.sorted()
