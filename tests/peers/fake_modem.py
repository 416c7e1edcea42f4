#!/usr/bin/env python3
"""A GSM modem or phone on the other end of a serial line, as the program's AT layer meets it.

Reads commands ending with CR and answers each with the modem's final result lines
(CR LF framed). Scripted faults make it answer the way broken devices do.

  fake_modem.py PORT [--fault silent|garbage|split|cme|close] [--csca plain|ucs2|empty|7bit]
                [--delay MS [--slow COMMAND]] [--log FILE]
                [--events FILE] [--clcc LINE] [--submits FILE] [--no-pdu] [--submit-fault N:KIND ...] [--late MS]
                [--sms FILE] [--no-counts] [--book FILE] [--no-ucs2] [--echo] [--stuck-echo] [--in-prompt]
                [--fwt] [--answer-delay MS] [--dial-error]

The dial commands (ATDT...;, AT+CALLOUT=, AT+CDV, AT^CRMD) and the hang-up ATH0 answer OK, or
ERROR with --dial-error.

--events sends the phone's own lines (RING pairs, +CRING, +CLIP, +CLCC) as the test appends
them (peer_events.py); --clcc is the line that answers AT+CLCC (none by default).

--delay holds every answer back, or with --slow only the answer to that command.

--echo echoes every command line and every message body byte as it arrives (ATE1); ATE0
turns the echo off and ATE1 on, as on a real modem. --stuck-echo echoes the same way and
answers ATE0 with OK, yet keeps echoing, as some modems do.
--in-prompt starts as a modem that a killed program left after the ">" prompt: everything up to
Ctrl-Z is a message body, until ESC cancels it.

AT+CMGS prompts with "> " and takes the message up to Ctrl-Z (ESC cancels it). Every message
that arrives is appended to --submits as one JSON line before any answer goes back:
{"mode": "pdu", "length": n, "pdu": hex} or {"mode": "text", "number": n, "type": t, "body": b}.
--no-pdu refuses AT+CMGF=0. --submit-fault applies to the N-th AT+CMGS (1-based, "*" for all):
  noprompt  the command is taken but no prompt comes
  mute      no prompt comes, yet the modem waits for a message body as after one
  cms       +CMS ERROR: 500 after the message
  silent    no answer after the message
  late      the answer comes --late ms after the message; like a real modem, commands that
            arrive meanwhile are answered after it, while --events lines still go out
  garbage   a broken answer after the message
  close     the line is dropped once the message arrived
  dead      the modem answers nothing more once the message arrived, not even AT
  lagprompt the answer (+CMS ERROR: 500) is held back, other commands are answered meanwhile,
            and it goes out when the next AT+CMGS comes, just before that one's prompt
  lagbody   the answer (+CMGS: n and OK) is held back, other commands are answered meanwhile,
            and it goes out when the next message has arrived, in one write with that one's answer
  lagtimed  the answer (+CMGS: n and OK) goes out --late ms after the message; other commands
            and messages are answered meanwhile
  lagnext   the answer (+CMGS: n and OK) is held back, other commands are answered meanwhile,
            and it goes out alone as soon as the next message has arrived, ahead of that one's
  lagcommand the answer (+CMGS: n and OK) is held back until the next command line comes, and
            goes out just ahead of that command's answer (a new run's link, say)
Every message that arrives takes the next message reference (TP-MR), whatever becomes of it,
1 for the first (--first-reference N for another), 255 wrapping to 0; "+CMGS: n" reports it.
--answer-delay holds every other answer to a message back that long, other commands being
answered meanwhile, as a modem waiting for the network does.

--schedule is a JSON list that decides the fate of each message in turn (the n-th message that
arrives takes the n-th entry; past the end a message is answered at once):
  {"fate": "ok"|"refused"|"silent", "delay": ms, "jump": k, "restart": true, "refusal": "cms"|"error"}
"delay" holds the answer back that long after the message (other commands are answered
meanwhile), yet answers go out in the order of their messages, as a modem's do; "jump" moves
the numbering on by k first, as messages sent from the keypad do; "restart" restarts the modem
first: the numbering begins again and answers not yet sent are lost. A terminal refuses with
"+CMS: n", OK and ERROR ("error") or "+CMS ERROR: 500" ("cms", the modem's way).
--fates logs what became of each message, one JSON object a line: {"n": i, "number": d} when it
arrived, {"n": i, "answer": "ok"|"refused", "after": ms} when its answer went out,
{"n": i, "lost": true} when a restart lost it.

--fwt plays a fixed wireless terminal: AT+CMGS=number,hex (the number unquoted, the text as
UCS2 hex, the line ending CR LF) sends at once. It is recorded in --submits as
{"mode": "fwt", "number": n, "text": t} and answered "+CMS: n" and "OK"; --submit-fault kinds
for it: okonly ("OK" alone), error ("+CMS: n", "OK" and "ERROR"), erroronly ("ERROR"),
cms ("+CMS ERROR: 500"), silent (nothing), lagtimed ("+CMS: n" and "OK" --late ms later,
other commands answered meanwhile), lagnext ("+CMS: n" and "OK" held back until the next
AT+CMGS has arrived, then sent at once), lagcommand (held back until the next command line,
then sent just ahead of its answer: a new run's ATE0 or a start's probe); --answer-delay
applies as for a modem.

The character set follows AT+CSCS ("GSM" at the start; --no-ucs2 refuses "UCS2"). Under UCS2
numbers and texts of the text-mode listing, and phone-book names, go as UCS2 hex.

--sms is a JSON file of the received messages:
  {"mode": 1, "stores": {"SM": [{"index": 1, "number": "+8613800138000", "name": "",
      "time": "24/01/02,03:04:05+32", "text": "...", "coding": "Default"|"Unicode"}, ...], "ME": [...]}}
A store that is not listed is refused by AT+CPMS, which answers the store's message count
(a bare OK with --no-counts).
"mode" is what AT+CMGF? answers (AT+CMGF=n changes it): 1 lists with AT+CMGL="ALL" as 27.005
text mode (a message's data up to a blank line; "name": null leaves the name unquoted), 0 with
AT+CMGL=4 as SMS-DELIVER PDUs that gammu_pdu.py encodes; AT+CMGR=n reads one message either
way. A message without "coding" goes as Unicode when it is not ASCII. A part of a long message
has "reference", "part" and "total" ("wide": true for a 16-bit reference); text mode shows
it as the hex of its user data, header first, as 27.005 does. AT+CMGD=n removes the message
from the store chosen last.

--book is a JSON file of the phone books:
  {"SM": {"total": 250, "entries": {"1": ["13800138000", "张三"], ...}}, "ME": {...},
   "refuse": [2], "utf8": false, "hex_numbers": false}
AT+CPBS="SM" chooses a book (an unquoted name is refused, as a 27.007 phone does), AT+CPBS?
answers "+CPBS: "SM",used,total", AT+CPBR=? "+CPBR: (1-total),40,14", AT+CPBR=n the entry or
+CME ERROR: 22 for an empty place. AT+CPBW=n empties a place, AT+CPBW=n,"number",type,"name"
writes it (unquoted strings are refused; under UCS2 the name comes as hex); places in
"refuse" refuse both. "utf8" sends names as raw UTF-8 even under UCS2 (the phones the
fallback is for); "hex_numbers" sends numbers as UCS2 hex under UCS2.
"""
import argparse
import json
import os
import re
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


def pdu_number(pdu):
    """The destination of an SMS-SUBMIT PDU whose service-centre part is "00"."""
    digits = int(pdu[6:8], 16)
    swapped = pdu[10:10 + digits + digits % 2]
    number = "".join(swapped[i + 1] + swapped[i] for i in range(0, len(swapped), 2))[:digits]
    return ("+" if pdu[8:10] == "91" else "") + number


class Fates:
    """Plays --schedule and keeps the --fates log: the truth a test checks the program against."""

    def __init__(self, schedule, log):
        self.plans = json.load(open(schedule)) if schedule else None
        self.log = open(log, "a", buffering=1) if log else None
        self.count = 0
        self.queue = []  # [(due, n, fate, arrived, text)] in message order
        self.last_due = 0.0

    def active(self):
        return self.plans is not None

    def write(self, record):
        if self.log:
            self.log.write(json.dumps(record) + "\n")

    def arrive(self, number):
        """The plan of the message that just arrived."""
        self.count += 1
        plan = self.plans[self.count - 1] if self.count <= len(self.plans) else {}
        if plan.get("restart"):
            for item in self.queue:
                self.write({"n": item[1], "lost": True})
            self.queue = []
        self.write({"n": self.count, "number": number})
        return plan

    def answer(self, plan, text):
        fate = plan.get("fate", "ok")
        if fate == "silent":
            return
        now = time.monotonic()
        due = max(now + plan.get("delay", 0) / 1000.0, self.last_due)
        self.last_due = due
        self.queue.append((due, self.count, fate, now, text))

    def due(self):
        out = ""
        while self.queue and self.queue[0][0] <= time.monotonic():
            _, n, fate, arrived, text = self.queue.pop(0)
            self.write({"n": n, "answer": fate, "after": int((time.monotonic() - arrived) * 1000)})
            out += text
        return out


def ucs2_hex(text):
    return text.encode("utf-16-be").hex().upper()


def wire(text):
    """UTF-8 bytes of a text as the latin-1 string send() writes."""
    return text.encode("utf-8").decode("latin-1")


def coding(message):
    return message.get("coding") or ("Default" if message["text"].isascii() else "Unicode")


def deliver_pdu(message):
    from gammu_pdu import deliver
    yy, mm, dd = message["time"][:8].split("/")
    clock = message["time"][9:17]
    request = {"number": message["number"], "text": message["text"],
               "coding": coding(message),
               "time": "20%s-%s-%s %s" % (yy, mm, dd, clock)}
    for key in ("reference", "part", "total", "wide"):
        if key in message:
            request[key] = message[key]
    pdu = deliver(request)["pdu"]
    return pdu, len(pdu) // 2 - (int(pdu[:2], 16) + 1)


def part_hex(message):
    """The user data of a part as text mode shows it: header, then the UCS2 text, in hex."""
    ref, part, total = message["reference"], message["part"], message["total"]
    if message.get("wide"):
        header = bytes([6, 8, 4, ref >> 8, ref & 0xFF, total, part])
    else:
        header = bytes([5, 0, 3, ref, total, part])
    return (header + message["text"].encode("utf-16-be")).hex().upper()


class Inbox:
    def __init__(self, path):
        data = json.load(open(path, encoding="utf-8")) if path else {"mode": 1, "stores": {}}
        self.mode = data.get("mode", 1)
        self.stores = data.get("stores", {})
        self.current = None

    def entry(self, message, ucs2, verb, with_index):
        index = "%d," % message["index"] if with_index else ""
        if self.mode == 0:
            pdu, length = message.get("_pdu") or deliver_pdu(message)
            message["_pdu"] = (pdu, length)
            return "\r\n+%s: %s1,,%d\r\n%s\r\n" % (verb, index, length, pdu)
        number = ucs2_hex(message["number"]) if ucs2 else message["number"]
        if "reference" in message:
            text = part_hex(message)
        else:
            text = ucs2_hex(message["text"]) if ucs2 else wire(message["text"])
        name = message.get("name", "")
        name = "" if name is None else '"%s"' % name
        return '\r\n+%s: %s"REC READ","%s",%s,"%s"\r\n%s\r\n' % (
            verb, index, number, name, message["time"], text)

    def listing(self, ucs2):
        return "".join(self.entry(m, ucs2, "CMGL", True) for m in self.stores.get(self.current, []))

    def read(self, index, ucs2):
        for message in self.stores.get(self.current, []):
            if message["index"] == index:
                return self.entry(message, ucs2, "CMGR", False)
        return None

    def count(self):
        return len(self.stores.get(self.current, []))

    def delete(self, index):
        messages = self.stores.get(self.current, [])
        kept = [m for m in messages if m["index"] != index]
        self.stores[self.current] = kept
        return len(kept) != len(messages)


class Book:
    def __init__(self, path):
        data = json.load(open(path, encoding="utf-8")) if path else {}
        self.books = {k: v for k, v in data.items() if isinstance(v, dict)}
        self.refuse = set(data.get("refuse", []))
        self.utf8 = data.get("utf8", False)
        self.hex_numbers = data.get("hex_numbers", False)
        self.current = "SM"

    def entries(self):
        return self.books.get(self.current, {"total": 0, "entries": {}})["entries"]

    def answer(self, command, ucs2):
        """(lines, ok) for a phone-book command, or None for another command."""
        upper = command.upper()
        if upper == "AT+CPBS?":
            book = self.books.get(self.current, {"total": 0, "entries": {}})
            return ['+CPBS: "%s",%d,%d' % (self.current, len(book["entries"]), book["total"])], True
        if upper.startswith("AT+CPBS="):
            match = re.fullmatch(r'"(\w+)"', command[8:])
            if not match or match.group(1).upper() not in self.books:
                return [], False
            self.current = match.group(1).upper()
            return [], True
        if upper == "AT+CPBR=?":
            return ["+CPBR: (1-%d),40,14" % self.books.get(self.current, {"total": 0})["total"]], True
        if upper.startswith("AT+CPBR="):
            entry = self.entries().get(command[8:].strip())
            if entry is None:
                return ["+CME ERROR: 22"], None
            number, name = entry
            if ucs2 and self.hex_numbers:
                number = ucs2_hex(number)
            name = wire(name) if (self.utf8 or not ucs2) else ucs2_hex(name)
            kind = 145 if number.startswith("+") else 129
            return ['+CPBR: %s,"%s",%d,"%s"' % (command[8:].strip(), number, kind, name)], True
        if upper.startswith("AT+CPBW="):
            rest = command[8:]
            write = re.fullmatch(r'(\d+),"([0-9+*#]*)",(\d+),"([^"]*)"', rest)
            delete = re.fullmatch(r"(\d+)", rest)
            place = (write or delete)
            if not place or int(place.group(1)) in self.refuse:
                return [], False
            if write:
                name = write.group(4)
                if ucs2 and not self.utf8:
                    name = bytes.fromhex(name).decode("utf-16-be")
                self.entries()[write.group(1)] = [write.group(2), name]
            else:
                self.entries().pop(delete.group(1), None)
            return [], True
        return None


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
    ap.add_argument("--first-reference", type=int, default=1)
    ap.add_argument("--events", default="")
    ap.add_argument("--clcc", default="")
    ap.add_argument("--sms", default="")
    ap.add_argument("--no-counts", action="store_true")
    ap.add_argument("--book", default="")
    ap.add_argument("--no-ucs2", action="store_true")
    ap.add_argument("--echo", action="store_true")
    ap.add_argument("--stuck-echo", action="store_true")
    ap.add_argument("--answer-delay", type=int, default=0)
    ap.add_argument("--in-prompt", action="store_true")
    ap.add_argument("--fwt", action="store_true")
    ap.add_argument("--dial-error", action="store_true")
    ap.add_argument("--schedule", default="")
    ap.add_argument("--fates", default="")
    args = ap.parse_args()
    inbox = Inbox(args.sms)
    book = Book(args.book)
    ucs2 = False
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
    # bytes of a message after the prompt, or None in command mode
    body = b"" if args.in_prompt else None
    # what the current AT+CMGS announced
    submit = {"mode": "stale"} if args.in_prompt else None
    # the message reference the last message took
    reference = (args.first_reference - 1) % 256
    # a held-back answer: (when it goes out, its text)
    held = None
    # answers that go out at their time: [(monotonic time, text)]
    timed = []
    if args.stuck_echo:
        args.echo = True

    # what goes out in one write with the next answer
    lead = [""]

    def send(data):
        os.write(fd, (lead[0] + data).encode("latin-1"))
        lead[0] = ""

    def answer(lines, ok=True):
        body = "".join("\r\n%s\r\n" % line for line in lines)
        if args.fault == "split" and ok:
            send(body + "\r\nO")
            time.sleep(0.05)
            send("K\r\n")
        else:
            send(body + ("\r\nOK\r\n" if ok else "\r\nERROR\r\n"))

    def send_at(delay_ms, text):
        if delay_ms <= 0:
            send(text)
        else:
            timed.append((time.monotonic() + delay_ms / 1000.0, text))

    fates = Fates(args.schedule, args.fates)

    def send_due():
        if fates.active():
            text = fates.due()
            if text:
                send(text)
        now = time.monotonic()
        for item in sorted(timed):
            if item[0] <= now:
                timed.remove(item)
                send(item[1])

    events = EventFile(args.events)
    while True:
        try:
            chunk = read_or_send(fd, events, send_due)
        except OSError:
            return 0
        if not chunk:
            return 0
        pending += chunk
        while True:
            if body is not None:
                # A message after the prompt, up to Ctrl-Z; ESC cancels it.
                end = min([i for i in (pending.find(b"\x1a"), pending.find(b"\x1b")) if i >= 0], default=-1)
                taken = pending if end < 0 else pending[:end]
                if args.echo and taken:
                    send(taken.decode("latin-1"))
                if end < 0:
                    body += pending
                    pending = b""
                    break
                body += pending[:end]
                cancelled = pending[end:end + 1] == b"\x1b"
                pending = pending[end + 1:]
                if cancelled:
                    if log:
                        log.write("#escape\n")
                    body = None
                    continue
                fault = submit_faults.get(str(cmgs_count), submit_faults.get("*", ""))
                record = dict(submit)
                text = body.decode("latin-1")
                if record["mode"] == "pdu":
                    record["pdu"] = text
                else:
                    record["body"] = text
                if record["mode"] == "stale":
                    # A body that only a restart's commands filled: a real modem sends it.
                    send("\r\n+CMS ERROR: 304\r\n")
                    body = None
                    continue
                body = None
                plan = None
                if fates.active():
                    plan = fates.arrive(pdu_number(text) if record["mode"] == "pdu" else record["number"])
                    if plan.get("restart"):
                        reference = (args.first_reference - 1) % 256
                    reference = (reference + plan.get("jump", 0)) % 256
                # The modem numbers every message it takes in turn, refused or not.
                reference = (reference + 1) % 256
                if args.submits:
                    with open(args.submits, "a") as out:
                        out.write(json.dumps(record) + "\n")
                if held and held[0] == "body":
                    lead[0] = held[1]
                    held = None
                if held and held[0] == "next":
                    send(held[1])
                    held = None
                if plan is not None:
                    refused = "\r\n+CMS ERROR: 500\r\n"
                    fates.answer(plan, refused if plan.get("fate") == "refused" else "\r\n+CMGS: %d\r\n\r\nOK\r\n" % reference)
                    continue
                if fault == "lagprompt":
                    held = ("prompt", "\r\n+CMS ERROR: 500\r\n")
                    continue
                if fault == "lagbody":
                    held = ("body", "\r\n+CMGS: %d\r\n\r\nOK\r\n" % reference)
                    continue
                if fault == "lagnext":
                    held = ("next", "\r\n+CMGS: %d\r\n\r\nOK\r\n" % reference)
                    continue
                if fault == "lagcommand":
                    held = ("command", "\r\n+CMGS: %d\r\n\r\nOK\r\n" % reference)
                    continue
                if fault == "close":
                    os.close(fd)
                    return 0
                if fault == "dead":
                    args.fault = "silent"
                if fault in ("silent", "dead"):
                    continue
                if fault == "late":
                    wait_sending(fd, events, args.late / 1000.0)
                if fault == "lagtimed":
                    send_at(args.late, "\r\n+CMGS: %d\r\n\r\nOK\r\n" % reference)
                elif fault == "cms":
                    send_at(args.answer_delay, "\r\n+CMS ERROR: 500\r\n")
                elif fault == "garbage":
                    send("\r\n+CMGS: 12NOK\r\nOKAY\r\n")
                elif args.answer_delay:
                    send_at(args.answer_delay, "\r\n+CMGS: %d\r\n\r\nOK\r\n" % reference)
                else:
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
            if args.echo:
                send(raw.decode("latin-1") + "\r")
            if held and held[0] == "command":
                send(held[1])
                held = None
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
            pb = book.answer(command, ucs2)
            if pb is not None:
                lines, ok = pb
                if ok is None:
                    send("\r\n%s\r\n" % lines[0])
                else:
                    answer(lines, ok=ok)
            elif upper in ("AT+CGMI", "AT+GMI"):
                answer(["FakeMaker"])
            elif upper.startswith("AT+CSCS="):
                wants_ucs2 = "UCS2" in upper
                if wants_ucs2 and args.no_ucs2:
                    answer([], ok=False)
                else:
                    ucs2 = wants_ucs2
                    answer([])
            elif upper == "AT+CMGF?":
                answer(["+CMGF: %d" % inbox.mode])
            elif upper.startswith("AT+CPMS="):
                match = re.fullmatch(r'"(\w+)"', command[8:])
                if match and match.group(1).upper() in inbox.stores:
                    inbox.current = match.group(1).upper()
                    used = inbox.count()
                    answer([] if args.no_counts else ["+CPMS: %d,50,%d,50,%d,50" % (used, used, used)])
                else:
                    answer([], ok=False)
            elif upper.startswith("AT+CMGR="):
                index = command[8:]
                entry = inbox.read(int(index), ucs2) if inbox.current and index.isdigit() else None
                if entry is None:
                    send("\r\n+CMS ERROR: 321\r\n")
                else:
                    send(entry + "\r\nOK\r\n")
            elif upper.startswith("AT+CMGD="):
                index = command[8:]
                answer([], ok=inbox.current is not None and index.isdigit() and inbox.delete(int(index)))
            elif upper == 'AT+CMGL="ALL"' and inbox.mode == 1 or upper == "AT+CMGL=4" and inbox.mode == 0:
                send(inbox.listing(ucs2) + "\r\nOK\r\n")
            elif upper == "AT+CSCA?":
                answer(["+CSCA: " + csca_field(args.csca, stored)])
            elif upper.startswith("AT+CSCA="):
                stored = command.split('"')[1] if '"' in command else ""
                answer([])
            elif upper.startswith("AT+CMGL"):
                answer([])
            elif upper == "AT+CLCC":
                answer([args.clcc] if args.clcc else [])
            elif (upper.startswith(("ATDT", "AT+CALLOUT=", "AT+CDV", "AT^CRMD")) or upper == "ATH0"):
                answer([], ok=not args.dial_error)
            elif upper in ("AT", "AT+CLIP=1"):
                answer([])
            elif upper == "AT+CMGF=0":
                if not args.no_pdu:
                    inbox.mode = 0
                answer([], ok=not args.no_pdu)
            elif upper == "AT+CMGF=1":
                inbox.mode = 1
                answer([])
            elif upper.startswith("AT+CSMP="):
                answer([])
            elif upper in ("ATE0", "ATE1"):
                args.echo = upper == "ATE1" or args.stuck_echo
                answer([])
            elif upper.startswith("AT+CMGS=") and args.fwt:
                cmgs_count += 1
                number, _, hex_text = command[8:].partition(",")
                record = {"mode": "fwt", "number": number,
                          "text": bytes.fromhex(hex_text).decode("utf-16-be")}
                if args.submits:
                    with open(args.submits, "a") as out:
                        out.write(json.dumps(record) + "\n")
                kind = submit_faults.get(str(cmgs_count), submit_faults.get("*", ""))
                plan = None
                if fates.active():
                    plan = fates.arrive(number)
                    if plan.get("restart"):
                        reference = (args.first_reference - 1) % 256
                    reference = (reference + plan.get("jump", 0)) % 256
                reference = (reference + 1) % 256
                if plan is not None:
                    if plan.get("fate") != "refused":
                        words = "\r\n+CMS: %d\r\n\r\nOK\r\n" % reference
                    elif plan.get("refusal") == "error":
                        words = "\r\n+CMS: %d\r\n\r\nOK\r\n\r\nERROR\r\n" % reference
                    else:
                        words = "\r\n+CMS ERROR: 500\r\n"
                    fates.answer(plan, words)
                    continue
                if held and held[0] == "next":
                    send(held[1])
                    held = None
                if kind == "lagnext":
                    held = ("next", "\r\n+CMS: %d\r\n\r\nOK\r\n" % reference)
                elif kind == "lagcommand":
                    held = ("command", "\r\n+CMS: %d\r\n\r\nOK\r\n" % reference)
                elif kind == "okonly":
                    send_at(args.answer_delay, "\r\nOK\r\n")
                elif kind == "error":
                    send_at(args.answer_delay, "\r\n+CMS: %d\r\n\r\nOK\r\n\r\nERROR\r\n" % reference)
                elif kind == "erroronly":
                    send_at(args.answer_delay, "\r\nERROR\r\n")
                elif kind == "cms":
                    send_at(args.answer_delay, "\r\n+CMS ERROR: 500\r\n")
                elif kind == "lagtimed":
                    send_at(args.late, "\r\n+CMS: %d\r\n\r\nOK\r\n" % reference)
                elif kind != "silent":
                    send_at(args.answer_delay, "\r\n+CMS: %d\r\n\r\nOK\r\n" % reference)
            elif upper.startswith("AT+CMGS="):
                cmgs_count += 1
                value = command[8:]
                if value.startswith('"'):
                    number, _, kind = value[1:].partition('",')
                    submit = {"mode": "text", "number": number, "type": kind}
                else:
                    submit = {"mode": "pdu", "length": int(value)}
                kind = submit_faults.get(str(cmgs_count), submit_faults.get("*", ""))
                if kind == "noprompt":
                    continue
                body = b""
                if kind == "mute":
                    continue
                if held and held[0] == "prompt":
                    send(held[1])
                    held = None
                send("\r\n> ")
            else:
                answer([], ok=False)


if __name__ == "__main__":
    sys.exit(main())
