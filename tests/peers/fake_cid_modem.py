#!/usr/bin/env python3
"""An FSK caller-ID modem: answers "AT" with OK, and of the caller-ID switches only the one
named; every other command gets ERROR.

  fake_cid_modem.py PORT --cid "AT#CID=1" [--silent] [--dial ok|error] [--log FILE] [--events FILE]

--dial: how the dial commands (CANDT, ATDT..., ATH) are answered; a box without the dialling
function answers them ERROR, as by default.

--events: the box's own lines (ATLINKOK, RING, NUM=..., NMBR = ..., the ATD/ATF echoes,
"OFFHOOK\\r\\n\\r\\nOK\\r\\n"...) as the test appends them (peer_events.py).
"""
import argparse
import os
import sys

from peer_events import EventFile, read_or_send


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("port")
    ap.add_argument("--cid", default="")
    ap.add_argument("--silent", action="store_true")
    ap.add_argument("--dial", choices=("ok", "error"), default="error")
    ap.add_argument("--log", default="")
    ap.add_argument("--events", default="")
    args = ap.parse_args()

    fd = os.open(args.port, os.O_RDWR | os.O_NOCTTY)
    log = open(args.log, "a", buffering=1) if args.log else None
    if log:
        log.write("#ready\n")
    pending = b""
    events = EventFile(args.events)
    while True:
        try:
            chunk = read_or_send(fd, events)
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
            if args.silent:
                continue
            upper = command.upper()
            dial = upper == "CANDT" or upper.startswith("ATDT") or upper == "ATH"
            ok = upper == "AT" or command == args.cid or (dial and args.dial == "ok")
            os.write(fd, b"\r\nOK\r\n" if ok else b"\r\nERROR\r\n")


if __name__ == "__main__":
    sys.exit(main())
