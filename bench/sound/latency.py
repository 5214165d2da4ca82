#!/usr/bin/python3
"""When a change is heard in a recording of a steady tone (44.1 kHz s16le stereo).

Usage: latency.py RAW SECONDS_INTO_RECORDING RATIO
Prints the seconds from SECONDS_INTO_RECORDING to the first 5 ms window whose peak has fallen
below RATIO of the steady peak before it.
"""
import struct
import sys

raw, at, ratio = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
data = open(raw, "rb").read()
left = struct.unpack("<%dh" % (len(data) // 2), data[: len(data) // 4 * 4])[0::2]
rate, window = 44100, 220
start = int(at * rate)
steady = max(abs(s) for s in left[max(start - rate // 2, 0) : start]) or 1
for i in range(start, len(left) - window, window):
    if max(abs(s) for s in left[i : i + window]) < ratio * steady:
        print("%.3f" % ((i - start) / rate))
        sys.exit(0)
print("not heard")
