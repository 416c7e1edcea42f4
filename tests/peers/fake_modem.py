#!/usr/bin/env python3
"""A GSM modem or phone on the other end of a serial line, as the program's AT layer meets it.

Reads commands ending with CR and answers each with the modem's final result lines
(CR LF framed). Scripted faults make it answer the way broken devices do.

  fake_modem.py PORT [--fault silent|garbage|split|cme|close] [--csca plain|ucs2|empty|7bit]
                [--delay MS [--slow COMMAND]] [--log FILE]

--delay holds every answer back, or with --slow only the answer to that command.
"""
import argparse
import os
import sys
import time

CENTRE = "+8613800532500"


def pack7bit(text):
    bits, count, out = 0, 0, bytearray()
    for ch in text.encode("ascii"):
        bits |= (ch & 0x7F) << count
        count += 7
        while count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 0xFF)
    return out.hex().upper()


def csca_field(mode, stored):
    if stored:
        return '"%s",145' % stored
    if mode == "plain":
        return '"%s",145' % CENTRE
    if mode == "ucs2":
        return '"%s",145' % "".join("%04X" % ord(c) for c in CENTRE)
    if mode == "7bit":
        return '"%s",145' % pack7bit(CENTRE[1:])
    return '"",145'


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("port")
    ap.add_argument("--fault", default="")
    ap.add_argument("--csca", default="plain")
    ap.add_argument("--delay", type=int, default=0)
    ap.add_argument("--slow", default="")
    ap.add_argument("--log", default="")
    args = ap.parse_args()

    fd = os.open(args.port, os.O_RDWR | os.O_NOCTTY)
    log = open(args.log, "a", buffering=1) if args.log else None
    if log:
        log.write("#ready\n")
    stored = ""
    pending = b""

    def send(data):
        os.write(fd, data.encode("latin-1"))

    def answer(lines, ok=True):
        body = "".join("\r\n%s\r\n" % line for line in lines)
        if args.fault == "split" and ok:
            send(body + "\r\nO")
            time.sleep(0.05)
            send("K\r\n")
        else:
            send(body + ("\r\nOK\r\n" if ok else "\r\nERROR\r\n"))

    while True:
        try:
            chunk = os.read(fd, 256)
        except OSError:
            return 0
        if not chunk:
            return 0
        pending += chunk
        while b"\r" in pending:
            raw, pending = pending.split(b"\r", 1)
            command = raw.decode("latin-1").strip()
            if not command:
                continue
            if log:
                log.write(command + "\n")
            if args.fault == "close":
                os.close(fd)
                return 0
            if args.fault == "silent":
                continue
            upper = command.upper()
            if args.delay and (not args.slow or upper == args.slow.upper()):
                time.sleep(args.delay / 1000.0)
            if args.fault == "garbage":
                send("\r\nNOK\r\nOKAY\r\n")
                continue
            if args.fault == "cme":
                send("\r\n+CME ERROR: 10\r\n")
                continue
            if upper in ("AT+CGMI", "AT+GMI"):
                answer(["FakeMaker"])
            elif upper.startswith("AT+CSCS="):
                answer([])
            elif upper == "AT+CSCA?":
                answer(["+CSCA: " + csca_field(args.csca, stored)])
            elif upper.startswith("AT+CSCA="):
                stored = command.split('"')[1] if '"' in command else ""
                answer([])
            elif upper.startswith("AT+CMGL"):
                answer([])
            elif upper in ("AT", "AT+CLCC", "AT+CLIP=1"):
                answer([])
            else:
                answer([], ok=False)


if __name__ == "__main__":
    sys.exit(main())
