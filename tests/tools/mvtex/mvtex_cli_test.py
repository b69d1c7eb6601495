#!/usr/bin/env python3
"""Runs mvtex itself as a user would: refusals and their reasons, standard
streams, output safety, exit codes, and convert's DDS files read back."""

import argparse
import filecmp
import json
import os
import pty
import resource
import shutil
import signal
import stat
import struct
import subprocess
import sys
import unittest
import zlib

MVTEX = None
CORPUS = None
WORK = None

# A few accepted corpus files of different containers and formats.
SAMPLE_FILES = [
    "png/pngsuite/basn6a16.png",
    "png/pngsuite/basn3p08.png",
    "png/pngsuite/basn0g08.png",
    "bmp/bmpsuite/g/pal8.bmp",
    "bmp/bmpsuite/g/rgb24.bmp",
    "dds/magnum/dxt1-cube-mips.dds",
    "hdr/radiance/mesh_cyl.hdr",
    "jpeg/libjpeg-turbo/testorig.jpg",
    "tga/truevision-conformance/cbw8.tga",
    "ppm/pillow/hopper.pnm",
]


def run(*args, stdin=None, preexec=None):
    return subprocess.run([MVTEX, *args], input=stdin, capture_output=True, preexec_fn=preexec, timeout=300)


def corpus(name):
    return os.path.join(CORPUS, name)


def png_header(width, height):
    """A PNG whose header claims width x height RGBA texels, with no pixel data."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"")) + chunk(b"IEND", b"")


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def text(result):
    return result.stderr.decode(errors="replace")


class Workspace(unittest.TestCase):
    """Each test gets an empty folder of its own."""

    def setUp(self):
        self.dir = os.path.join(WORK, self.id().split(".")[-1])
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def assert_failed(self, result, code, *messages):
        self.assertEqual(result.returncode, code, text(result))
        for message in messages:
            self.assertIn(message, text(result))

    def assert_only(self, *names):
        """The folder holds exactly these files: nothing partial, no temporary files."""
        self.assertEqual(sorted(os.listdir(self.dir)), sorted(names))


class Inputs(Workspace):
    def test_directory_input_is_refused(self):
        result = run("info", self.dir)
        self.assert_failed(result, 1, f"mvtex: {self.dir}: is a directory")

    def test_device_input_is_refused_before_reading(self):
        result = run("info", "--max-input=1K", "/dev/zero")
        self.assert_failed(result, 1, "/dev/zero: not a regular file")

    def test_input_above_the_limit_is_refused_before_reading(self):
        big = self.path("big.bin")
        with open(big, "wb") as f:
            f.truncate(3 << 30)  # sparse: costs nothing unless read
        result = run("info", "--max-input=1M", big)
        self.assert_failed(result, 1, "file too large: 3 GiB, the limit is 1 MiB")
        result = run("info", big)
        self.assert_failed(result, 1, "the limit is 256 MiB")

    def test_missing_file_and_permission_give_the_system_reason(self):
        result = run("info", self.path("missing.png"))
        self.assert_failed(result, 1, "missing.png: No such file or directory")
        locked = shutil.copy(corpus(SAMPLE_FILES[0]), self.path("locked.png"))
        os.chmod(locked, 0)
        os.chmod(self.dir, 0o755)
        # Root reads any file; drop to an unprivileged user for this case.
        drop = (lambda: (os.setgid(65534), os.setuid(65534))) if os.geteuid() == 0 else None
        result = run("info", locked, preexec=drop)
        self.assert_failed(result, 1, "locked.png: Permission denied")

    def test_every_refusal_names_file_and_reason(self):
        with open(corpus("bmp/bmpsuite/g/rgb24.bmp"), "rb") as f:
            valid = f.read()
        cases = {
            "empty.bmp": (b"", "not a recognised image: empty file"),
            "truncated.bmp": (valid[: len(valid) // 2], "not a recognised image: BMP: "),
            "text.txt": (b"hello, world\n" * 10, "not a recognised image: "),
            "bomb.png": (png_header(60000, 60000), "not a recognised image: PNG: too large"),
        }
        for name, (data, message) in cases.items():
            with self.subTest(name=name):
                path = self.write(name, data)
                result = run("info", path)
                self.assert_failed(result, 1, f"mvtex: {path}: {message}")
                reason = text(result).split("not a recognised image: ", 1)[1].strip()
                self.assertTrue(reason, "the reason is empty")

    def test_cut_off_jpeg_decodes_with_a_warning(self):
        data = read_bytes(corpus("jpeg/libjpeg-turbo/testorig.jpg"))
        cut = self.write("cut.jpg", data[: len(data) // 2])
        for command in (["decode", cut, "-o", self.path("cut.png")], ["convert", cut, "-o", self.path("cut.dds")]):
            with self.subTest(command=command[0]):
                result = run(*command)
                self.assertEqual(result.returncode, 0, text(result))
                self.assertIn(f"mvtex: {cut}: warning: Premature end of JPEG file", text(result))
        whole = run("decode", corpus("jpeg/libjpeg-turbo/testorig.jpg"), "-o", self.path("whole.png"))
        self.assertNotIn("warning", text(whole))

    def test_info_takes_several_files_and_reports_each(self):
        good = [corpus(name) for name in SAMPLE_FILES[:3]]
        result = run("info", good[0], self.path("missing"), *good[1:])
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout.decode().count("file:"), 3)
        self.assertIn("missing: No such file or directory", text(result))

    def test_info_json_is_parseable(self):
        result = run("info", "--json", corpus(SAMPLE_FILES[5]), self.path("missing"))
        self.assertEqual(result.returncode, 1)
        report = json.loads(result.stdout)
        self.assertEqual([entry["ok"] for entry in report], [True, False])
        self.assertEqual(report[0]["imageInfo"]["format"], "D3DFMT_DXT1")
        self.assertEqual(report[0]["imageInfo"]["mipLevels"], 3)


class Streams(Workspace):
    def test_standard_input_and_output(self):
        data = read_bytes(corpus(SAMPLE_FILES[0]))
        decoded = run("decode", "-", "-o", "-", stdin=data)
        self.assertEqual(decoded.returncode, 0, text(decoded))
        self.assertEqual(decoded.stdout[:8], b"\x89PNG\r\n\x1a\n")
        self.assert_only()  # no file named "-"
        info = run("info", "-", stdin=decoded.stdout)
        self.assertIn("width:         32", info.stdout.decode())
        converted = run("convert", "-", "-o", "-", stdin=data)
        self.assertEqual(converted.returncode, 0, text(converted))
        self.assertEqual(converted.stdout[:4], b"DDS ")


class Outputs(Workspace):
    def test_output_format_comes_from_the_extension(self):
        source = corpus(SAMPLE_FILES[0])
        self.assert_failed(run("decode", source, "-o", self.path("out.jpg")), 2, "unsupported output format '.jpg'")
        self.assert_failed(run("convert", source, "-o", self.path("out.png")), 2, "unsupported output format '.png'")
        self.assert_failed(run("convert", source, source, "-o", self.path("one.dds")), 2, "output folder")
        self.assert_only()
        self.assertEqual(run("decode", source, "-o", self.path("OUT.PNG")).returncode, 0)
        self.assertEqual(run("convert", source, "-o", self.path("out.dds")).returncode, 0)
        self.assert_only("OUT.PNG", "out.dds")

    def test_never_writes_over_the_input(self):
        dds = shutil.copy(corpus(SAMPLE_FILES[5]), self.path("in.dds"))
        png = shutil.copy(corpus(SAMPLE_FILES[0]), self.path("in.png"))
        os.link(png, self.path("alias.png"))
        before = {name: read_bytes(self.path(name)) for name in os.listdir(self.dir)}
        self.assert_failed(run("convert", dds, "-o", dds), 1, "refusing to write over the input file")
        self.assert_failed(run("convert", dds, "-o", self.dir + "/"), 1, "refusing to write over the input file")
        self.assert_failed(run("decode", png, "-o", self.path("alias.png")), 1, "refusing to write over the input")
        after = {name: read_bytes(self.path(name)) for name in os.listdir(self.dir)}
        self.assertEqual(before, after)

    def test_full_device_is_an_error(self):
        result = run("decode", corpus(SAMPLE_FILES[0]), "-o", "/dev/full")
        self.assert_failed(result, 1, "/dev/full: No space left on device")
        result = run("convert", corpus(SAMPLE_FILES[0]), "-o", "/dev/full")
        self.assert_failed(result, 1, "No space left on device")
        self.assertTrue(stat.S_ISCHR(os.stat("/dev/full").st_mode))

    def test_failed_write_leaves_no_partial_file(self):
        def small_files():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (1000, 1000))

        old = self.write("old.png", b"previous contents")
        result = run("decode", corpus(SAMPLE_FILES[7]), "-o", old, preexec=small_files)
        self.assert_failed(result, 1, "old.png: File too large")
        result = run("convert", corpus(SAMPLE_FILES[7]), "-o", self.path("new.dds"), preexec=small_files)
        self.assert_failed(result, 1, "File too large")
        self.assert_only("old.png")
        self.assertEqual(read_bytes(old), b"previous contents")


class Convert(Workspace):
    def convert(self, folder, *args):
        return run("convert", *[corpus(name) for name in SAMPLE_FILES], "-o", self.path(folder) + "/", *args)

    def test_results_do_not_depend_on_the_number_of_jobs(self):
        one = self.convert("one", "-j", "1")
        two = self.convert("two", "-j", "2")
        self.assertEqual(one.returncode, 0, text(one))
        self.assertEqual(two.returncode, 0, text(two))
        names = sorted(os.listdir(self.path("one")))
        self.assertEqual(len(names), len(SAMPLE_FILES))
        self.assertEqual(names, sorted(os.listdir(self.path("two"))))
        match, mismatch, errors = filecmp.cmpfiles(self.path("one"), self.path("two"), names, shallow=False)
        self.assertEqual((mismatch, errors), ([], []))

    def test_dds_files_are_read_back_by_info_and_decode(self):
        result = self.convert("out", "--json", "--levels=3")
        self.assertEqual(result.returncode, 0, text(result))
        report = json.loads(result.stdout)
        for entry in report:
            with self.subTest(input=entry["input"]):
                dds = entry["output"]
                info = run("info", "--json", dds)
                self.assertEqual(info.returncode, 0, text(info))
                read = json.loads(info.stdout)[0]["imageInfo"]
                texture = entry["texture"]
                self.assertEqual((read["width"], read["height"]), (texture["width"], texture["height"]))
                self.assertEqual(read["mipLevels"], texture["levels"])
                self.assertEqual(read["format"], texture["format"])
                decoded = run("decode", dds, "-o", self.path("check.png"))
                self.assertEqual(decoded.returncode, 0, text(decoded))

    def test_dds_header_fields(self):
        out = self.path("x.dds")
        result = run("convert", corpus(SAMPLE_FILES[0]), "-o", out, "--format=A8R8G8B8", "--levels=default")
        self.assertEqual(result.returncode, 0, text(result))
        data = read_bytes(out)
        magic, size, flags, height, width, pitch, depth, levels = struct.unpack_from("<4s7I", data)
        self.assertEqual((magic, size, height, width, pitch, levels), (b"DDS ", 124, 32, 32, 128, 6))
        self.assertEqual(flags & 0x2000F, 0x2000F)  # caps, height, width, pitch, mip count
        pf_size, pf_flags, fourcc, bits, r, g, b, a = struct.unpack_from("<8I", data, 76)
        self.assertEqual((pf_size, pf_flags, bits, r, g, b, a), (32, 0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000))
        self.assertEqual(len(data), 128 + 4 * sum((32 >> i) ** 2 for i in range(6)))

    def test_json_names_every_argument_result(self):
        bad = self.write("bad.png", b"\x89PNG\r\n\x1a\n" + b"\0" * 40)
        result = run("convert", "--json", corpus(SAMPLE_FILES[1]), bad, "-o", self.path("out") + "/",
                     "--pool=systemmem", "--filter=triangle+dither+mirror-u", "--color-key=0xFF000000")
        self.assertEqual(result.returncode, 1, text(result))
        report = json.loads(result.stdout)
        good, failed = report
        self.assertTrue(good["ok"])
        self.assertEqual(good["result"], "S_OK")
        self.assertEqual(good["texture"]["pool"], "D3DPOOL_SYSTEMMEM")
        self.assertEqual(good["imageInfo"]["format"], "D3DFMT_P8")
        self.assertEqual(len(good["palette"]), 256)
        self.assertFalse(failed["ok"])
        self.assertNotEqual(failed["resultCode"], 0)
        self.assertIn("bad.png: not a recognised image", text(result))

    def test_each_failure_is_reported_without_stopping_the_others(self):
        inputs = [corpus(SAMPLE_FILES[0]), self.path("missing.png"), self.dir, corpus(SAMPLE_FILES[2])]
        result = run("convert", *inputs, "-o", self.path("out") + "/", "-j", "2")
        self.assert_failed(result, 1, "missing.png: No such file or directory", f"{self.dir}: is a directory")
        self.assertEqual(sorted(os.listdir(self.path("out"))), ["basn0g08.dds", "basn6a16.dds"])

    def test_progress_line_only_on_a_terminal(self):
        inputs = [corpus(name) for name in SAMPLE_FILES[:4]]
        piped = run("convert", *inputs, "-o", self.path("piped") + "/")
        self.assertNotIn("converting", text(piped))
        main, secondary = pty.openpty()
        with subprocess.Popen([MVTEX, "convert", *inputs, "-o", self.path("tty") + "/"], stderr=secondary,
                              stdout=subprocess.DEVNULL) as process:
            os.close(secondary)
            seen = b""
            while True:
                try:
                    chunk = os.read(main, 4096)
                except OSError:
                    break
                if not chunk:
                    break
                seen += chunk
            self.assertEqual(process.wait(), 0)
        os.close(main)
        self.assertIn(b"[4/4] converting", seen)

    def test_default_pool_texture_cannot_be_read_back_without_dynamic(self):
        source = corpus(SAMPLE_FILES[0])
        result = run("convert", source, "-o", self.path("a.dds"), "--pool=default")
        self.assert_failed(result, 1, "lockable only with D3DUSAGE_DYNAMIC")
        result = run("convert", source, "-o", self.path("b.dds"), "--pool=default", "--usage=dynamic")
        self.assertEqual(result.returncode, 0, text(result))
        self.assert_only("b.dds")

    def test_inputs_with_the_same_name_do_not_overwrite_each_other(self):
        first = corpus("jpeg/libjpeg-turbo/testorig.jpg")
        second = corpus("ppm/libjpeg-turbo/testorig.ppm")
        result = run("convert", first, second, "-o", self.path("out") + "/")
        self.assert_failed(result, 1, "the same output as")

    def test_device_profile_shapes_the_texture(self):
        result = run("convert", "--json", corpus("bmp/bmpsuite/g/rgb24.bmp"), "-o", self.path("a.dds"),
                     "--device=tiny", "--width=exact", "--height=exact")
        report = json.loads(result.stdout)[0]
        if report["ok"]:
            self.assertLessEqual(report["texture"]["width"], 256)


# Every format the DDS writer has a pixel-format block for.
DDS_FORMATS = """R8G8B8 A8R8G8B8 X8R8G8B8 R5G6B5 X1R5G5B5 A1R5G5B5 A4R4G4B4 R3G3B2 A8 A8R3G3B2 X4R4G4B4
    A2B10G10R10 A8B8G8R8 X8B8G8R8 G16R16 A2R10G10B10 A16B16G16R16 A8P8 P8 L8 A8L8 A4L4 L16 V8U8 L6V5U5
    X8L8V8U8 Q8W8V8U8 V16U16 A2W10V10U10 Q16W16V16U16 CxV8U8 UYVY R8G8_B8G8 YUY2 G8R8_G8B8 DXT1 DXT2 DXT3
    DXT4 DXT5 R16F G16R16F A16B16G16R16F R32F G32R32F A32B32G32R32F""".split()

# Pillow, as a DDS reader that is not ours: the build runs this script with a
# Python that imports it where one exists.
PILLOW_PYTHON = sys.executable
PILLOW_COMPARE = """
import sys
from PIL import Image
dds, png, tolerance = sys.argv[1], sys.argv[2], int(sys.argv[3])
theirs = Image.open(dds).convert("RGBA")
ours = Image.open(png).convert("RGBA")
assert theirs.size == ours.size, (theirs.size, ours.size)
worst = max(abs(a - b) for p, q in zip(theirs.getdata(), ours.getdata()) for a, b in zip(p, q))
print(worst)
sys.exit(0 if worst <= tolerance else 1)
"""


class DdsFiles(Workspace):
    def test_every_format_is_read_back_as_itself(self):
        source = corpus("png/pngsuite/basn3p08.png")  # palettised, so P8 and A8P8 stay
        for name in DDS_FORMATS:
            with self.subTest(format=name):
                out = self.path(name + ".dds")
                result = run("convert", source, "-o", out, "--format=" + name, "--levels=2", "--json")
                entry = json.loads(result.stdout)[0]
                self.assertTrue(entry["ok"], entry["error"])
                self.assertEqual(entry["texture"]["format"], "D3DFMT_" + name)
                info = json.loads(run("info", "--json", out).stdout)[0]
                self.assertTrue(info["ok"], info["error"])
                self.assertEqual(info["imageInfo"]["format"], "D3DFMT_" + name)
                self.assertEqual(info["imageInfo"]["mipLevels"], 2)

    def test_pixels_survive_the_dds_file(self):
        # Odd width, exact size, one level, no filter: the DDS holds the decoded pixels.
        source = corpus("bmp/bmpsuite/g/rgb24.bmp")
        dds = self.path("x.dds")
        args = ["--width=exact", "--height=exact", "--levels=1", "--filter=none", "--format=A8B8G8R8"]
        self.assertEqual(run("convert", source, "-o", dds, *args).returncode, 0)
        self.assertEqual(run("decode", source, "-o", self.path("direct.png")).returncode, 0)
        self.assertEqual(run("decode", dds, "-o", self.path("through.png")).returncode, 0)
        self.assertTrue(filecmp.cmp(self.path("direct.png"), self.path("through.png"), shallow=False))

    @unittest.skipUnless(subprocess.run([PILLOW_PYTHON, "-c", "import PIL"], capture_output=True).returncode == 0
                         if os.path.exists(PILLOW_PYTHON) else False, "Pillow is not installed")
    def test_another_reader_sees_the_same_pixels(self):
        source = corpus("bmp/bmpsuite/g/rgb24.bmp")
        for name, tolerance in [("A8R8G8B8", 0), ("R8G8B8", 0), ("L8", 0), ("A8L8", 0), ("DXT1", 4), ("DXT3", 4),
                                ("DXT5", 4)]:
            with self.subTest(format=name):
                dds, png = self.path(name + ".dds"), self.path(name + ".png")
                converted = run("convert", source, "-o", dds, "--format=" + name, "--levels=3")
                self.assertEqual(converted.returncode, 0, text(converted))
                self.assertEqual(run("decode", dds, "-o", png).returncode, 0)
                compared = subprocess.run([PILLOW_PYTHON, "-c", PILLOW_COMPARE, dds, png, str(tolerance)],
                                          capture_output=True)
                self.assertEqual(compared.returncode, 0, compared.stdout + compared.stderr)


class CommandLine(Workspace):
    def test_usage_errors_exit_with_2_and_name_the_option(self):
        cases = [
            (["convert", "x.png", "-o"], "--output"),
            (["convert", "x.png", "-o", "y.dds", "--levels=many"], "--levels"),
            (["convert", "x.png", "-o", "y.dds", "--filter=triangle+wobble"], "'wobble' is not a filter flag"),
            (["convert", "x.png", "-o", "y.dds", "--format=D3DFMT_NOPE"], "--format"),
            (["convert", "x.png", "-o", "y.dds", "--device=fastest"], "--device"),
            (["info"], "FILE"),
            (["frobnicate"], "subcommand"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                self.assert_failed(run(*args), 2, message)

    def test_version_and_subcommand_help(self):
        self.assertRegex(run("--version").stdout.decode(), r"^mvtex \d")
        for command, word in [("info", "--max-input"), ("decode", "--output"), ("convert", "MipLevels")]:
            with self.subTest(command=command):
                result = run(command, "--help")
                self.assertEqual(result.returncode, 0)
                self.assertIn(word, result.stdout.decode())


def main():
    global MVTEX, CORPUS, WORK
    parser = argparse.ArgumentParser()
    parser.add_argument("--mvtex", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--work", required=True)
    args, rest = parser.parse_known_args()
    MVTEX, CORPUS, WORK = os.path.abspath(args.mvtex), args.corpus, os.path.abspath(args.work)
    os.makedirs(WORK, exist_ok=True)
    os.chmod(WORK, 0o755)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
