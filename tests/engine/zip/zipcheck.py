"""Reads a ZIP archive back with Python's zipfile and prints one line per entry.

usage: zipcheck.py ARCHIVE [--password PW] [--content-is-name] [--quiet] [NAME=PATH ...]

Each entry gives "entry NAME size=N crc=ok|bad content=same|differs|unread encrypted=0|1 mode=OCT
utf8=0|1 level1=yes|no"; the content is compared with the file at PATH given for that name, and the CRC is
computed again from the bytes read; with --content-is-name every entry must hold its own name. A
password that the archive refuses prints "refused NAME". The last line counts the entries:
"summary entries=N same=N crc_ok=N level1=N refused=N zip64=N", the last counting the entries
with a Zip64 field in their local header or central record; --quiet prints only it (and refusals).
"""
import struct
import sys
import zipfile
import zlib


def extra_ids(extra):
    ids = set()
    while len(extra) >= 4:
        kind, size = struct.unpack("<HH", extra[:4])
        ids.add(kind)
        extra = extra[4 + size:]
    return ids


def local_extra(fp, offset):
    fp.seek(offset)
    header = fp.read(30)
    name_size, extra_size = struct.unpack("<HH", header[26:30])
    fp.seek(offset + 30 + name_size)
    return fp.read(extra_size)


def main(argv):
    archive = argv[1]
    password = None
    expected = {}
    content_is_name = False
    quiet = False
    rest = argv[2:]
    while rest:
        arg = rest.pop(0)
        if arg == "--password":
            password = rest.pop(0).encode("utf-8")
        elif arg == "--content-is-name":
            content_is_name = True
        elif arg == "--quiet":
            quiet = True
        else:
            name, path = arg.split("=", 1)
            expected[name] = path
    counts = {"entries": 0, "same": 0, "crc_ok": 0, "level1": 0, "refused": 0, "zip64": 0}
    with zipfile.ZipFile(archive) as zf, open(archive, "rb") as raw:
        print("comment=%r entries=%d" % (zf.comment, len(zf.infolist())))
        for info in zf.infolist():
            encrypted = info.flag_bits & 0x1
            counts["zip64"] += 1 in extra_ids(info.extra) | extra_ids(local_extra(raw, info.header_offset))
            try:
                data = zf.read(info, pwd=password)
            except (RuntimeError, zipfile.BadZipFile, zlib.error) as error:
                # A wrong password passes the one check byte once in 256 tries; the data then fails.
                print("refused %s (%s)" % (info.filename, error))
                counts["refused"] += 1
                continue
            crc = "ok" if zlib.crc32(data) == info.CRC and len(data) == info.file_size else "bad"
            if info.filename in expected:
                with open(expected[info.filename], "rb") as source:
                    content = "same" if source.read() == data else "differs"
            elif content_is_name:
                content = "same" if data == info.filename.encode("utf-8") else "differs"
            else:
                content = "unread"
            # zlib's fastest level gives exactly this many bytes (plus the 12-byte encryption header).
            packer = zlib.compressobj(1, zlib.DEFLATED, -15)
            fastest = len(packer.compress(data) + packer.flush()) + (12 if encrypted else 0)
            level1 = info.compress_type == zipfile.ZIP_DEFLATED and info.compress_size == fastest
            counts["entries"] += 1
            counts["same"] += content == "same"
            counts["crc_ok"] += crc == "ok"
            counts["level1"] += level1
            if not quiet:
                print("entry %s size=%d crc=%s content=%s encrypted=%d mode=%o utf8=%d level1=%s"
                      % (info.filename, info.file_size, crc, content, encrypted,
                         info.external_attr >> 16, 1 if info.flag_bits & 0x800 else 0,
                         "yes" if level1 else "no"))
    print("summary " + " ".join("%s=%d" % (key, value) for key, value in counts.items()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
