#!/usr/bin/env python3
"""Packs a folder into a zip or a gzipped tar whose bytes depend on the folder's contents alone.

    archive.py zip|tar FOLDER OUTPUT EPOCH

Entries are sorted by name; every time is EPOCH (the commit's date), every owner root; modes are
0755 for folders and for files any one may run, 0644 for the other files. A symbolic link is kept as a
link in a tar; a zip cannot hold one and refuses it.
"""

import gzip
import io
import os
import stat
import sys
import tarfile
import time
import zipfile


def entries(folder):
    """(archive name, path) of everything under folder, folders before their contents, sorted."""
    found = []
    for root, folders, files in os.walk(folder):
        for name in folders + files:
            path = os.path.join(root, name)
            found.append((os.path.relpath(path, folder).replace(os.sep, "/"), path))
    return sorted(found)


def mode_of(path):
    info = os.lstat(path)
    if stat.S_ISDIR(info.st_mode) or info.st_mode & 0o111:
        return 0o755
    return 0o644


def write_tar(folder, output, epoch):
    raw = io.BytesIO()
    with tarfile.open(fileobj=raw, mode="w", format=tarfile.GNU_FORMAT) as tar:
        for name, path in entries(folder):
            info = tarfile.TarInfo(name)
            info.mtime = epoch
            info.uid = info.gid = 0
            info.uname = info.gname = "root"
            if os.path.islink(path):
                info.type = tarfile.SYMTYPE
                info.linkname = os.readlink(path)
                info.mode = 0o777
                tar.addfile(info)
            elif os.path.isdir(path):
                info.type = tarfile.DIRTYPE
                info.mode = 0o755
                tar.addfile(info)
            else:
                info.mode = mode_of(path)
                info.size = os.path.getsize(path)
                with open(path, "rb") as data:
                    tar.addfile(info, data)
    # No file name and a fixed time in the gzip header.
    with open(output, "wb") as out, gzip.GzipFile(filename="", mode="wb", fileobj=out, mtime=epoch,
                                                  compresslevel=9) as compressed:
        compressed.write(raw.getvalue())


def write_zip(folder, output, epoch):
    # A zip holds local times from 1980 on, without a zone: the commit's date in UTC.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    with zipfile.ZipFile(output, "w") as archive:
        for name, path in entries(folder):
            if os.path.islink(path):
                sys.exit(f"archive.py: {name} is a symbolic link, which a zip cannot hold")
            is_folder = os.path.isdir(path)
            info = zipfile.ZipInfo(name + "/" if is_folder else name, date_time=stamp)
            info.create_system = 3  # Unix, so that the modes below are read
            if is_folder:
                info.external_attr = (stat.S_IFDIR | 0o755) << 16 | 0x10
                archive.writestr(info, b"")
            else:
                info.external_attr = (stat.S_IFREG | mode_of(path)) << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(path, "rb") as data:
                    archive.writestr(info, data.read(), compresslevel=9)


def main():
    if len(sys.argv) != 5 or sys.argv[1] not in ("zip", "tar"):
        sys.exit("usage: archive.py zip|tar FOLDER OUTPUT EPOCH")
    kind, folder, output, epoch = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    (write_zip if kind == "zip" else write_tar)(folder, output, epoch)


if __name__ == "__main__":
    main()
