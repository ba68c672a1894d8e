#!/usr/bin/env python3
"""Lists a release archive's entries one a line, in the archive's order, as "TYPE MODE OWNER TIME NAME":
TYPE d, f or l (-> target), MODE octal, OWNER uid/gid (tar) or "-" (zip), TIME "EPOCH" when it is the
given epoch (in a zip, its UTC date to the 2 seconds a zip keeps), else the time found.

    archive_entries.py ARCHIVE EPOCH
"""

import stat
import sys
import tarfile
import time
import zipfile


def tar_entries(path, epoch):
    with tarfile.open(path) as archive:
        for entry in archive.getmembers():
            kind = "d" if entry.isdir() else "l" if entry.issym() else "f"
            when = "EPOCH" if entry.mtime == epoch else str(entry.mtime)
            name = entry.name + (" -> " + entry.linkname if entry.issym() else "")
            yield f"{kind} {entry.mode:04o} {entry.uid}/{entry.gid}:{entry.uname}/{entry.gname} {when} {name}"


def zip_entries(path, epoch):
    stamp = time.gmtime(max(epoch, 315532800))
    expected = stamp[:5] + (stamp.tm_sec - stamp.tm_sec % 2,)
    with zipfile.ZipFile(path) as archive:
        for entry in archive.infolist():
            mode = entry.external_attr >> 16
            kind = "d" if stat.S_ISDIR(mode) else "l" if stat.S_ISLNK(mode) else "f"
            when = "EPOCH" if tuple(entry.date_time) == expected else "-".join(map(str, entry.date_time))
            yield f"{kind} {stat.S_IMODE(mode):04o} - {when} {entry.filename}"


def main():
    path, epoch = sys.argv[1], int(sys.argv[2])
    entries = zip_entries if path.endswith(".zip") else tar_entries
    for line in entries(path, epoch):
        print(line)


if __name__ == "__main__":
    main()
