#!/usr/bin/env python3
"""Reads what `kv520 export` makes of a BYTE measurement pair the way a user's tools read it, and checks it
against the pair's own counts: the CSV with numpy (plain Python's csv module where numpy is not installed),
the WAV with sox.

usage: export_check.py KV520 PAIR DEVICE    (PAIR: the pair's path without .DAT; prints what is wrong)
"""
import csv
import re
import struct
import subprocess
import sys


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def main():
    kv520, pair, device = sys.argv[1:4]
    with open(pair + ".DAT", "rb") as f:
        data = f.read()
    counts = [struct.unpack_from("<hh", data, at) for at in range(0, len(data), 4)]

    run = subprocess.run([kv520, "export", pair + ".DAT", "--csv", "-o", pair + ".csv"], capture_output=True, text=True)
    if run.returncode != 0:
        fail("export --csv: status %d: %s" % (run.returncode, run.stderr))
    with open(pair + ".csv", newline="") as f:
        lines = f.read().splitlines()
    header = [l for l in lines if l.startswith("#")]
    if "# device: " + device not in header:
        fail("the header names no device %s: %s" % (device, header))
    scale, zero = {}, {}
    for l in header:
        m = re.match(r"# channel (\d): range full scale \S+ \S+, (\S+) \S+ per count, zero count (\d+)", l)
        if m:
            scale[int(m.group(1))] = float(m.group(2))
            zero[int(m.group(1))] = int(m.group(3))
    step_line = [l for l in header if l.startswith("# sample interval: ") or l.startswith("# frequency step: ")]
    if len(scale) != 2 or not step_line:
        fail("the header lacks the channels' scales or the interval: %s" % header)
    step = float(step_line[0].split(": ")[1].split()[0])

    try:
        import numpy
        table = numpy.genfromtxt(pair + ".csv", delimiter=",", names=True, comments="#")
        names = table.dtype.names
        columns = [list(map(float, table[n])) for n in names]
        plain = numpy.loadtxt(pair + ".csv", delimiter=",", skiprows=1)
        if plain.shape != (len(columns[0]), len(names)) or any(list(plain[:, k]) != columns[k] for k in range(len(names))):
            fail("numpy.loadtxt reads another table than numpy.genfromtxt")
        reader = "numpy"
    except ImportError:
        with open(pair + ".csv", newline="") as f:
            rows = [r for r in csv.reader(l for l in f if not l.startswith("#"))]
        if lines[0].split(",") != rows[0]:
            fail("the first line is not the column names: %s" % lines[0])
        names = rows[0]
        columns = [[float(r[k]) for r in rows[1:]] for k in range(len(names))]
        reader = "csv"
    if len(names) != 4 or names[0] != "index":
        fail("columns %s" % (names,))
    index, time, ch1, ch2 = columns
    if len(index) != len(counts):
        fail("%d rows for %d records" % (len(index), len(counts)))
    if len(set(time)) != len(time):
        fail("%d distinct times (frequencies) in %d rows" % (len(set(time)), len(time)))
    for i, (c1, c2) in enumerate(counts):
        if time[i] != index[i] * step:
            fail("row %d: time %r is not index %r times %r" % (i, time[i], index[i], step))
        if ch1[i] != (c1 - zero[1]) * scale[1] or ch2[i] != (c2 - zero[2]) * scale[2]:
            fail("row %d: %r, %r are not the counts %d, %d in units" % (i, ch1[i], ch2[i], c1, c2))

    wav = pair + ".wav"
    run = subprocess.run([kv520, "export", pair + ".DAT", "--wav", "-o", wav], capture_output=True, text=True)
    if device == "SPECTRUM":
        if run.returncode == 0:
            fail("a spectrum exported as a waveform")
        print("ok: %d rows read with %s; a spectrum is no WAV" % (len(index), reader))
        return
    if run.returncode != 0:
        fail("export --wav: status %d: %s" % (run.returncode, run.stderr))

    def info(flag):
        return subprocess.run(["sox", "--i", flag, wav], capture_output=True, text=True, check=True).stdout.strip()

    if info("-c") != "2" or int(info("-s")) != len(counts) or info("-b") != "16":
        fail("sox reads %s channels, %s samples, %s bits" % (info("-c"), info("-s"), info("-b")))
    if float(info("-r")) != max(1, round(1 / step)):
        fail("sample rate %s for an interval of %r s" % (info("-r"), step))
    raw = subprocess.run(["sox", wav, "-t", "s16", "-"], capture_output=True, check=True).stdout
    samples = struct.unpack("<%dh" % (len(raw) // 2), raw)
    for i, (c1, c2) in enumerate(counts):
        if samples[2 * i] != (c1 - zero[1]) * 16 or samples[2 * i + 1] != (c2 - zero[2]) * 16:
            fail("sample %d: %d, %d for the counts %d, %d" % (i, samples[2 * i], samples[2 * i + 1], c1, c2))
    # The scale is in the file's LIST/INFO comment, where sound editors show it.
    with open(wav, "rb") as f:
        riff = f.read()
    comment, at = b"", 12
    while at + 8 <= len(riff):
        tag, size = riff[at:at + 4], struct.unpack_from("<I", riff, at + 4)[0]
        if tag == b"LIST" and riff[at + 8:at + 12] == b"INFO":
            sub = at + 12
            while sub + 8 <= at + 8 + size:
                sub_tag, sub_size = riff[sub:sub + 4], struct.unpack_from("<I", riff, sub + 4)[0]
                if sub_tag == b"ICMT":
                    comment = riff[sub + 8:sub + 8 + sub_size].rstrip(b"\0")
                sub += 8 + sub_size + sub_size % 2
        at += 8 + size + size % 2
    m = re.search(rb"full scale \(sample value 32768\): channel 1 (\S+) \S+, channel 2 (\S+) ", comment)
    if not m or float(m.group(1)) != scale[1] * 2048 or float(m.group(2)) != scale[2] * 2048:
        fail("the WAV's comment does not give the channels' full scale: %r" % comment)
    print("ok: %d rows read with %s, the WAV read with sox" % (len(index), reader))


main()
