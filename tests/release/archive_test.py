#!/usr/bin/env python3
"""The release archives depend on the packed folder's contents alone: not on its place, the files' times,
owners and permissions beyond "runnable", nor the order the file system lists them in.

    archive_test.py SOURCE_ROOT
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
ARCHIVE = os.path.join(ROOT, "scripts", "release-tools", "archive.py")
ENTRIES = os.path.join(ROOT, "tests", "release", "archive_entries.py")
EPOCH = 1700000000


def make_bundle(folder, order, mtime, writable):
    """The same little bundle, its files written in the given order with the given times and modes."""
    files = {"Kavo.bundle/Contents/Linux64/Kavo.4DX": b"\x7fELF plug-in", "Kavo.bundle/Contents/Resources/b.txt": b"b",
             "Kavo.bundle/Contents/Resources/a.txt": b"a", "kavo-doctor": b"#!tool"}
    for name in sorted(files, reverse=(order == "reverse")):
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(files[name])
        os.chmod(path, (0o775 if writable else 0o700) if name.endswith(("4DX", "doctor")) else
                 (0o664 if writable else 0o600))
    for root, folders, names in os.walk(folder):
        for name in folders + names:
            os.utime(os.path.join(root, name), (mtime, mtime))
    return folder


def pack(kind, folder, output):
    subprocess.run([sys.executable, ARCHIVE, kind, folder, output, str(EPOCH)], check=True, capture_output=True)
    with open(output, "rb") as data:
        return data.read()


def entries(output):
    return subprocess.run([sys.executable, ENTRIES, output, str(EPOCH)], check=True, capture_output=True,
                          text=True).stdout.splitlines()


class Archives(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.work)
        # Two copies of one bundle that differ in everything but their contents.
        self.first = make_bundle(os.path.join(self.work, "a"), "forward", 1000000000, writable=False)
        self.second = make_bundle(os.path.join(self.work, "elsewhere", "second copy"), "reverse", 1800000000,
                                  writable=True)

    def test_two_copies_give_the_same_bytes(self):
        for kind, suffix in (("tar", ".tar.gz"), ("zip", ".zip")):
            with self.subTest(kind=kind):
                first = pack(kind, self.first, os.path.join(self.work, "first" + suffix))
                second = pack(kind, self.second, os.path.join(self.work, "second" + suffix))
                self.assertEqual(first, second)

    def test_entries_are_sorted_at_the_epoch_with_fixed_owners_and_modes(self):
        expected = {
            "tar": ["d 0755 0/0:root/root EPOCH Kavo.bundle",
                    "d 0755 0/0:root/root EPOCH Kavo.bundle/Contents",
                    "d 0755 0/0:root/root EPOCH Kavo.bundle/Contents/Linux64",
                    "f 0755 0/0:root/root EPOCH Kavo.bundle/Contents/Linux64/Kavo.4DX",
                    "d 0755 0/0:root/root EPOCH Kavo.bundle/Contents/Resources",
                    "f 0644 0/0:root/root EPOCH Kavo.bundle/Contents/Resources/a.txt",
                    "f 0644 0/0:root/root EPOCH Kavo.bundle/Contents/Resources/b.txt",
                    "l 0777 0/0:root/root EPOCH Kavo.bundle/Contents/Resources/tzdata -> /usr/share/zoneinfo",
                    "f 0755 0/0:root/root EPOCH kavo-doctor"],
            "zip": ["d 0755 - EPOCH Kavo.bundle/",
                    "d 0755 - EPOCH Kavo.bundle/Contents/",
                    "d 0755 - EPOCH Kavo.bundle/Contents/Linux64/",
                    "f 0755 - EPOCH Kavo.bundle/Contents/Linux64/Kavo.4DX",
                    "d 0755 - EPOCH Kavo.bundle/Contents/Resources/",
                    "f 0644 - EPOCH Kavo.bundle/Contents/Resources/a.txt",
                    "f 0644 - EPOCH Kavo.bundle/Contents/Resources/b.txt",
                    "f 0755 - EPOCH kavo-doctor"],
        }
        tar_folder = os.path.join(self.work, "with-link")
        shutil.copytree(self.second, tar_folder, symlinks=True)
        os.symlink("/usr/share/zoneinfo", os.path.join(tar_folder, "Kavo.bundle/Contents/Resources/tzdata"))
        pack("tar", tar_folder, os.path.join(self.work, "bundle.tar.gz"))
        pack("zip", self.second, os.path.join(self.work, "bundle.zip"))
        self.assertEqual(entries(os.path.join(self.work, "bundle.tar.gz")), expected["tar"])
        self.assertEqual(entries(os.path.join(self.work, "bundle.zip")), expected["zip"])

    def test_a_zip_refuses_a_symbolic_link_rather_than_copy_what_it_points_to(self):
        os.symlink("/usr/share/zoneinfo", os.path.join(self.first, "tzdata"))
        result = subprocess.run([sys.executable, ARCHIVE, "zip", self.first, os.path.join(self.work, "x.zip"),
                                 str(EPOCH)], capture_output=True, text=True)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("tzdata is a symbolic link", result.stderr)


if __name__ == "__main__":
    unittest.main()
