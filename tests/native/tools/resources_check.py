#!/usr/bin/python3
"""Checks the resource generators: they run, their ICO, CUR, BMP and PNG
files are well formed with the sizes and counts the program loads, the
output is the same on every run, and the dialog sizer writes each dialog at
8, 10 and 12 pt and refuses broken sources."""

import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
GEN = os.path.join(ROOT, "resources", "gen")
DIALOGS = os.path.join(ROOT, "resources", "dialogs")
PY = sys.executable

DAY_IDS = [129 + d for d in range(1, 32)] + [699 + 40 * c + d for c in range(4) for d in range(1, 32)]
STRIPS = {16: (429, 430, 431), 20: (1447, 1448, 1449), 24: (1450, 1451, 1452), 32: (1453, 1454, 1455)}
CURSORS = (426, 427, 428)
ALARM_PROGRAM_ICON = 2052   # the program icon while alarm windows are open
TYPE_ICONS = (2061, 2062, 2063, 2064)   # the alarm list's row icons by event type
LIST_ICONS = (105, 113, 107, 106)       # the event list's row icons, Birthday ... Holiday
ALARM_STRIPS = {2070: (64, 16), 2071: (16, 8)}   # check boxes, header arrows
MASK = b"\xff\x00\xff"   # the strips' transparent colour (BGR order in the file)


def run(*args, cwd=None):
    return subprocess.run([PY] + list(args), cwd=cwd, capture_output=True, text=True)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def parse_icon(data):
    """(type, [(w, h, field1, field2, bih fields, xor, and)]) of an ICO/CUR."""
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    assert reserved == 0, "reserved field"
    images = []
    end_of_dir = 6 + 16 * count
    spans = []
    for i in range(count):
        w, h, colours, res, f1, f2, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        assert offset >= end_of_dir and offset + size <= len(data), "image outside the file"
        spans.append((offset, offset + size))
        (bsize, bw, bh, planes, bpp, comp, isize) = struct.unpack_from("<IiiHHII", data, offset)
        assert bsize == 40 and planes == 1 and comp == 0
        xor_len = bw * (bh // 2) * 4
        and_stride = ((bw + 31) // 32) * 4
        and_len = and_stride * (bh // 2)
        assert size == 40 + xor_len + and_len, "image size"
        xor = data[offset + 40: offset + 40 + xor_len]
        andm = data[offset + 40 + xor_len: offset + size]
        images.append({"w": w or 256, "h": h or 256, "f1": f1, "f2": f2, "bw": bw, "bh": bh,
                       "bpp": bpp, "xor": xor, "and": andm, "stride": and_stride})
    spans.sort()
    for a, b in zip(spans, spans[1:]):
        assert a[1] <= b[0], "images overlap"
    return kind, images


def parse_bmp(data):
    magic, fsize, _, _, off = struct.unpack_from("<2sIHHI", data, 0)
    assert magic == b"BM" and fsize == len(data)
    bsize, w, h, planes, bpp, comp, isize = struct.unpack_from("<IiiHHII", data, 14)
    assert bsize == 40 and planes == 1 and comp == 0
    stride = ((w * bpp + 31) // 32) * 4
    assert off + stride * h == len(data), "pixel array size"
    rows = [data[off + (h - 1 - y) * stride: off + (h - y) * stride] for y in range(h)]
    return {"w": w, "h": h, "bpp": bpp, "rows": rows, "palette": data[54:off]}


def mask_bit(row, x):
    return (row[x // 8] >> (7 - x % 8)) & 1


class Generated(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.out = os.path.join(cls.tmp.name, "a")
        cls.png = os.path.join(cls.tmp.name, "preview.png")
        r = run(os.path.join(GEN, "draw_icons.py"), cls.out, "--preview", cls.png)
        assert r.returncode == 0, r.stderr

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def file(self, name):
        return read(os.path.join(self.out, name))

    def test_writes_exactly_the_declared_files(self):
        expected = {"images.rc", "icon_101.ico", "icon_%d.ico" % ALARM_PROGRAM_ICON} | {"icon_%d.ico" % i for i in DAY_IDS}
        expected |= {"toolbar_%d.bmp" % i for ids in STRIPS.values() for i in ids}
        expected |= {"cursor_%d.cur" % i for i in CURSORS}
        expected |= {"icon_%d.ico" % i for i in TYPE_ICONS} | {"bitmap_%d.bmp" % i for i in ALARM_STRIPS}
        expected |= {"icon_%d.ico" % i for i in LIST_ICONS}
        self.assertEqual(set(os.listdir(self.out)), expected)
        rc = self.file("images.rc").decode("ascii").splitlines()
        statements = [l.split() for l in rc if l and not l.startswith("//")]
        declared = {(int(s[0]), s[1]) for s in statements}
        want = {(101, "ICON"), (ALARM_PROGRAM_ICON, "ICON")} | {(i, "ICON") for i in DAY_IDS}
        want |= {(i, "BITMAP") for ids in STRIPS.values() for i in ids}
        want |= {(i, "CURSOR") for i in CURSORS}
        want |= {(i, "ICON") for i in TYPE_ICONS} | {(i, "BITMAP") for i in ALARM_STRIPS}
        want |= {(i, "ICON") for i in LIST_ICONS}
        self.assertEqual(declared, want)
        self.assertEqual(len(statements), len(want))
        for s in statements:
            self.assertIn(s[2].strip('"'), expected)

    def test_icons_hold_32_bit_images_of_every_size_with_matching_masks(self):
        for rid, sizes in [(101, (16, 32, 48)), (ALARM_PROGRAM_ICON, (16, 32, 48))] + [(i, (16, 20, 24, 32)) for i in DAY_IDS]:
            with self.subTest(icon=rid):
                kind, images = parse_icon(self.file("icon_%d.ico" % rid))
                self.assertEqual(kind, 1)
                self.assertEqual([im["w"] for im in images], list(sizes))
                for im in images:
                    self.assertEqual((im["bw"], im["bh"], im["bpp"], im["f1"], im["f2"]),
                                     (im["w"], 2 * im["w"], 32, 1, 32))
                    # transparent exactly where the AND mask is set
                    w = im["w"]
                    for y in range(w):
                        row = im["and"][y * im["stride"]:(y + 1) * im["stride"]]
                        for x in range(w):
                            alpha = im["xor"][(y * w + x) * 4 + 3]
                            self.assertEqual(alpha == 0, mask_bit(row, x) == 1)
                            self.assertIn(alpha, (0, 255))

    def test_alarm_list_images(self):
        # four distinct 16/32 pixel row icons
        for rid in TYPE_ICONS:
            kind, images = parse_icon(self.file("icon_%d.ico" % rid))
            self.assertEqual((kind, [im["w"] for im in images]), (1, [16, 32]))
        self.assertEqual(len({self.file("icon_%d.ico" % i) for i in TYPE_ICONS}), 4)
        # the strips: 24-bit, the mask colour around every image, each image
        # of the strip different from the others and not empty
        for rid, (w, h) in ALARM_STRIPS.items():
            with self.subTest(strip=rid):
                bmp = parse_bmp(self.file("bitmap_%d.bmp" % rid))
                self.assertEqual((bmp["w"], bmp["h"], bmp["bpp"]), (w, h, 24))
                self.assertEqual(bmp["rows"][0][:3], MASK)
                cells = []
                for i in range(w // h):
                    cell = [bmp["rows"][y][3 * h * i:3 * h * (i + 1)] for y in range(h)]
                    inked = sum(1 for row in cell for x in range(h) if row[3 * x:3 * x + 3] != MASK)
                    self.assertGreater(inked, h * h // 8)
                    cells.append(b"".join(cell))
                self.assertEqual(len(set(cells)), w // h)

    def test_event_list_row_icons(self):
        # four distinct 16/32 pixel icons, each the picture of its event type
        # in the alarm list
        for list_id, alarm_id in zip(LIST_ICONS, TYPE_ICONS):
            with self.subTest(icon=list_id):
                kind, images = parse_icon(self.file("icon_%d.ico" % list_id))
                self.assertEqual((kind, [im["w"] for im in images]), (1, [16, 32]))
                self.assertEqual(self.file("icon_%d.ico" % list_id), self.file("icon_%d.ico" % alarm_id))
        self.assertEqual(len({self.file("icon_%d.ico" % i) for i in LIST_ICONS}), 4)

    def test_day_icons_differ_by_day_and_by_colour(self):
        pictures = {self.file("icon_%d.ico" % i) for i in DAY_IDS}
        self.assertEqual(len(pictures), len(DAY_IDS))

    def test_cursors_are_32_pixel_with_hot_spot_at_the_tip(self):
        for cid in CURSORS:
            kind, images = parse_icon(self.file("cursor_%d.cur" % cid))
            self.assertEqual(kind, 2)
            self.assertEqual(len(images), 1)
            im = images[0]
            self.assertEqual((im["w"], im["h"], im["f1"], im["f2"], im["bpp"]), (32, 32, 0, 0, 32))
        self.assertEqual(len({self.file("cursor_%d.cur" % c) for c in CURSORS}), 3)

    def test_toolbar_strips_share_one_mask(self):
        for size, (img_id, mask_id, dis_id) in STRIPS.items():
            with self.subTest(size=size):
                img = parse_bmp(self.file("toolbar_%d.bmp" % img_id))
                mask = parse_bmp(self.file("toolbar_%d.bmp" % mask_id))
                dis = parse_bmp(self.file("toolbar_%d.bmp" % dis_id))
                for bmp, bpp in ((img, 24), (mask, 1), (dis, 24)):
                    self.assertEqual((bmp["w"], bmp["h"], bmp["bpp"]), (18 * size, size, bpp))
                self.assertEqual(mask["palette"], bytes((0, 0, 0, 0, 255, 255, 255, 0)))
                opaque = [0] * 18
                for y in range(size):
                    for x in range(18 * size):
                        clear = mask_bit(mask["rows"][y], x)
                        pi = img["rows"][y][x * 3:x * 3 + 3]
                        pd = dis["rows"][y][x * 3:x * 3 + 3]
                        if clear:
                            # black under the mask, so masked drawing leaves the background
                            self.assertEqual(pi, b"\0\0\0")
                            self.assertEqual(pd, b"\0\0\0")
                        else:
                            opaque[x // size] += 1
                            self.assertTrue(pd[0] == pd[1] == pd[2] and pd[0] >= 100)
                for slot, n in enumerate(opaque):
                    self.assertGreater(n, size * size // 8, "glyph %d is nearly empty" % slot)

    def test_output_is_the_same_on_every_run(self):
        again = os.path.join(self.tmp.name, "b")
        png = os.path.join(self.tmp.name, "again.png")
        r = run(os.path.join(GEN, "draw_icons.py"), again, "--preview", png)
        self.assertEqual(r.returncode, 0, r.stderr)
        for name in sorted(os.listdir(self.out)):
            self.assertEqual(read(os.path.join(again, name)), self.file(name), name)
        self.assertEqual(read(png), read(self.png))

    def test_preview_is_a_small_valid_png_and_the_committed_one_is_current(self):
        data = read(self.png)
        self.assertLess(len(data), 60 * 1024)
        self.assertEqual(data[:8], b"\x89PNG\r\n\x1a\n")
        pos, chunks = 8, {}
        while pos < len(data):
            n, = struct.unpack_from(">I", data, pos)
            tag = data[pos + 4:pos + 8]
            body = data[pos + 8:pos + 8 + n]
            crc, = struct.unpack_from(">I", data, pos + 8 + n)
            self.assertEqual(crc, zlib.crc32(tag + body))
            chunks[tag] = body
            pos += 12 + n
        w, h, depth, ctype = struct.unpack_from(">IIBB", chunks[b"IHDR"])
        self.assertEqual((depth, ctype), (8, 2))
        self.assertEqual(len(zlib.decompress(chunks[b"IDAT"])), h * (1 + 3 * w))
        committed = os.path.join(ROOT, "docs", "resources-preview.png")
        self.assertEqual(read(committed), data,
                         "docs/resources-preview.png is stale: run draw_icons.py with --preview")

    def test_usage_error_without_output_folder(self):
        self.assertEqual(run(os.path.join(GEN, "draw_icons.py")).returncode, 2)


class DialogVariants(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def sizer(self, *sources, extra=()):
        out = os.path.join(self.tmp.name, "dialogs.rc")
        r = run(os.path.join(GEN, "dialog_variants.py"), out, *sources, *extra)
        text = read(out).decode("latin-1") if os.path.exists(out) else None
        return r, text

    def source(self, name, text):
        path = os.path.join(self.tmp.name, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def test_about_box_in_three_sizes(self):
        dep = os.path.join(self.tmp.name, "dialogs.rc.d")
        r, text = self.sizer(os.path.join(DIALOGS, "about.dlg"), extra=("--depfile", dep))
        self.assertEqual(r.returncode, 0, r.stderr)
        target, deps = read(dep).decode().split(": ")
        self.assertTrue(target.endswith("dialogs.rc"))
        self.assertEqual(sorted(os.path.basename(d) for d in deps.split()),
                         ["about.dlg", "about_ids.h"])
        blocks = text.split("// IDD_ABOUT, ")[1:]
        self.assertEqual(len(blocks), 3)
        for block, (rid, pt) in zip(blocks, ((2007, 8), (2507, 10), (3007, 12))):
            lines = block.splitlines()
            self.assertEqual(lines[0], "%d pt" % pt)
            self.assertTrue(lines[1].startswith("%d DIALOGEX 0, 0, 250, 122" % rid))
            self.assertIn('FONT %d, "MS Shell Dlg"' % pt, block)
        # everything but the id and the size is the same
        normal = [b.replace("2507", "2007").replace("3007", "2007")
                  .replace("FONT 10", "FONT 8").replace("FONT 12", "FONT 8")
                  .split("\n", 1)[1] for b in blocks]
        self.assertEqual(normal[0], normal[1])
        self.assertEqual(normal[0], normal[2])
        self.assertIn('#include "about_ids.h"', text)
        self.assertNotIn("@FONTSIZE@", text)

    def test_numeric_ids_and_several_dialogs(self):
        src = self.source("two.dlg", "100 DIALOGEX 0, 0, 10, 10\nFONT @FONTSIZE@, \"MS Shell Dlg\"\n"
                          "BEGIN\nEND\n\n// second\n200 DIALOG 0, 0, 20, 20\n"
                          "FONT @FONTSIZE@, \"MS Shell Dlg\"\n{\n  LTEXT \"END\", -1, 0, 0, 5, 5\n}\n")
        r, text = self.sizer(src)
        self.assertEqual(r.returncode, 0, r.stderr)
        for rid in (100, 600, 1100, 200, 700, 1200):
            self.assertIn("\n%d DIALOG" % rid, text)

    def test_broken_sources_are_refused_without_output(self):
        cases = {
            "no placeholder": "100 DIALOGEX 0,0,1,1\nFONT 8, \"MS Shell Dlg\"\nBEGIN\nEND\n",
            "no font": "100 DIALOGEX 0,0,1,1\nBEGIN\nEND\n",
            "placeholder in a control": "100 DIALOGEX 0,0,1,1\nFONT @FONTSIZE@, \"x\"\nBEGIN\n"
                                        "LTEXT \"@FONTSIZE@\", -1, 0,0,1,1\nEND\n",
            "unknown id": "IDD_NOWHERE DIALOGEX 0,0,1,1\nFONT @FONTSIZE@, \"x\"\nBEGIN\nEND\n",
            "variants collide": "100 DIALOGEX 0,0,1,1\nFONT @FONTSIZE@, \"x\"\nBEGIN\nEND\n"
                                "600 DIALOGEX 0,0,1,1\nFONT @FONTSIZE@, \"x\"\nBEGIN\nEND\n",
            "id out of range": "65000 DIALOGEX 0,0,1,1\nFONT @FONTSIZE@, \"x\"\nBEGIN\nEND\n",
            "unterminated": "100 DIALOGEX 0,0,1,1\nFONT @FONTSIZE@, \"x\"\nBEGIN\n",
            "stray text": "MENU_THING MENU\nBEGIN\nEND\n",
        }
        for name, text in cases.items():
            with self.subTest(case=name):
                r, out = self.sizer(self.source("bad.dlg", text))
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn("bad.dlg:", r.stderr)
                self.assertIsNone(out)

    def test_missing_source_is_an_error(self):
        r, out = self.sizer(os.path.join(self.tmp.name, "none.dlg"))
        self.assertEqual(r.returncode, 1)
        self.assertIsNone(out)


if __name__ == "__main__":
    unittest.main(verbosity=1)
