#!/usr/bin/env python3
"""A GSM modem or phone on the other end of a serial line, as the program's AT layer meets it.

Reads commands ending with CR and answers each with the modem's final result lines
(CR LF framed). Scripted faults make it answer the way broken devices do.

  fake_modem.py PORT [--fault silent|garbage|split|cme|close] [--csca plain|ucs2|empty|7bit]
                [--delay MS [--slow COMMAND]] [--log FILE]
                [--events FILE] [--clcc LINE] [--submits FILE] [--no-pdu] [--submit-fault N:KIND ...] [--late MS]

--events sends the phone's own lines (RING pairs, +CRING, +CLIP, +CLCC) as the test appends
them (peer_events.py); --clcc is the line that answers AT+CLCC (none by default).

--delay holds every answer back, or with --slow only the answer to that command.

AT+CMGS prompts with "> " and takes the message up to Ctrl-Z (ESC cancels it). Every message
that arrives is appended to --submits as one JSON line before any answer goes back:
{"mode": "pdu", "length": n, "pdu": hex} or {"mode": "text", "number": n, "type": t, "body": b}.
--no-pdu refuses AT+CMGF=0. --submit-fault applies to the N-th AT+CMGS (1-based, "*" for all):
  noprompt  the command is taken but no prompt comes
  cms       +CMS ERROR: 500 after the message
  silent    no answer after the message
  late      the answer comes --late ms after the message; like a real modem, commands that
            arrive meanwhile are answered after it, while --events lines still go out
  garbage   a broken answer after the message
  close     the line is dropped once the message arrived
"""
import argparse
import json
import os
import sys
import time

from peer_events import EventFile, read_or_send, wait_sending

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
    ap.add_argument("--submits", default="")
    ap.add_argument("--no-pdu", action="store_true")
    ap.add_argument("--submit-fault", action="append", default=[])
    ap.add_argument("--late", type=int, default=0)
    ap.add_argument("--events", default="")
    ap.add_argument("--clcc", default="")
    args = ap.parse_args()
    submit_faults = {}
    for item in args.submit_fault:
        index, kind = item.split(":", 1)
        submit_faults[index] = kind

    fd = os.open(args.port, os.O_RDWR | os.O_NOCTTY)
    log = open(args.log, "a", buffering=1) if args.log else None
    if log:
        log.write("#ready\n")
    stored = ""
    pending = b""
    cmgs_count = 0
    body = None        # bytes of a message after the prompt, or None in command mode
    submit = None      # what the current AT+CMGS announced
    reference = 0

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

    events = EventFile(args.events)
    while True:
        try:
            chunk = read_or_send(fd, events)
        except OSError:
            return 0
        if not chunk:
            return 0
        pending += chunk
        while True:
            if body is not None:
                # A message after the prompt, up to Ctrl-Z; ESC cancels it.
                end = min([i for i in (pending.find(b"\x1a"), pending.find(b"\x1b")) if i >= 0], default=-1)
                if end < 0:
                    body += pending
                    pending = b""
                    break
                body += pending[:end]
                cancelled = pending[end:end + 1] == b"\x1b"
                pending = pending[end + 1:]
                if cancelled:
                    body = None
                    continue
                fault = submit_faults.get(str(cmgs_count), submit_faults.get("*", ""))
                record = dict(submit)
                text = body.decode("latin-1")
                if record["mode"] == "pdu":
                    record["pdu"] = text
                else:
                    record["body"] = text
                body = None
                if args.submits:
                    with open(args.submits, "a") as out:
                        out.write(json.dumps(record) + "\n")
                if fault == "close":
                    os.close(fd)
                    return 0
                if fault == "silent":
                    continue
                if fault == "late":
                    wait_sending(fd, events, args.late / 1000.0)
                if fault == "cms":
                    send("\r\n+CMS ERROR: 500\r\n")
                elif fault == "garbage":
                    send("\r\n+CMGS: 12NOK\r\nOKAY\r\n")
                else:
                    reference = (reference + 1) % 256
                    answer(["+CMGS: %d" % reference])
                continue
            if b"\r" not in pending:
                break
            raw, pending = pending.split(b"\r", 1)
            # An ESC in command mode cancels nothing.
            command = raw.replace(b"\x1b", b"").decode("latin-1").strip()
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
            elif upper == "AT+CLCC":
                answer([args.clcc] if args.clcc else [])
            elif upper in ("AT", "AT+CLIP=1"):
                answer([])
            elif upper == "AT+CMGF=0":
                answer([], ok=not args.no_pdu)
            elif upper == "AT+CMGF=1" or upper.startswith("AT+CSMP="):
                answer([])
            elif upper.startswith("AT+CMGS="):
                cmgs_count += 1
                value = command[8:]
                if value.startswith('"'):
                    number, _, kind = value[1:].partition('",')
                    submit = {"mode": "text", "number": number, "type": kind}
                else:
                    submit = {"mode": "pdu", "length": int(value)}
                if submit_faults.get(str(cmgs_count), submit_faults.get("*", "")) == "noprompt":
                    continue
                body = b""
                send("\r\n> ")
            else:
                answer([], ok=False)


if __name__ == "__main__":
    sys.exit(main())
