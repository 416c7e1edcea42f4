#!/usr/bin/env python3
"""A contactless membership-card reader with a virtual 1K card (64 blocks of 16 bytes).

  fake_card_reader.py PORT [--log FILE] [--events FILE] [--card FILE]

Packets: byte 1 = number of bytes that follow, byte 2 = command (requests) or status
(replies: 0 ok, 1 error, 2 wrong card type, 3 no card, 255 unknown command).

  06 authenticate: 60 sector key[6]   (key A, checked against the card's key of that sector)
  20 read block:   26 60 sector block block    -> 11 00 data[16]
  21 write block:  26 60 sector block block data[16]
  12 serial:       26 00                       -> 06 00 04 serial[4]
  0B beep:         pattern
  13 arm auto-detection: 26 (no reply; the next card laid sends 06 00 04 serial[4])
  01 halt the card, 15 stop auto-detection

--card: the card as JSON {"serial": "8 hex", "keys": {"sector": "12 hex"}, "blocks": {"n": "32 hex"}};
read when the card is laid, written back after every block write.
--events: lines the test appends (peer_events.py), each one of
  lay | remove | fault silent | fault short | fault stamp | fault flood | fault present
  | fault status N | fault hold | release | fault none
("short": reads and serial reads answer 01 01; "stamp": writing block 33 fails; "flood": the next
reply is 300 bytes; "present": the next reply is followed at once by a card-present packet;
"status N": the next reply is 01 N; "hold": the next reply waits for "release", a reader busy
with something else).
The log gets every request as hex, "present SERIAL" for a card-present packet, "event: LINE" once
an event is taken, and "#ready".
"""
import argparse
import json
import os
import sys

from peer_events import EventFile, read_or_send

DEFAULT_KEY = "A1B2C3D4E5F6"


class Reader:
    def __init__(self, fd, log, card_file):
        self.fd = fd
        self.log = log
        self.card_file = card_file
        self.card = None
        self.authed = set()
        self.armed = False
        self.faults = set()
        self.next_status = None
        self.held = None

    def note(self, line):
        if self.log:
            self.log.write(line + "\n")

    def send(self, data):
        os.write(self.fd, bytes(data))

    def reply(self, status, data=b""):
        if "silent" in self.faults:
            return
        if "flood" in self.faults:
            self.faults.discard("flood")
            self.send(bytes([0xFF, 0]) + bytes(298))
            return
        if self.next_status is not None:
            status, data, self.next_status = self.next_status, b"", None
        packet = bytes([len(data) + 1, status]) + data
        if "present" in self.faults and self.card is not None:
            # A card swiped the moment the reply went out: both in one write.
            self.faults.discard("present")
            self.note("present " + self.card["serial"].upper())
            packet += bytes([6, 0, 4]) + bytes.fromhex(self.card["serial"])
        if "hold" in self.faults:
            self.faults.discard("hold")
            self.held = packet
            return
        self.send(packet)

    # The card ------------------------------------------------------------------------------

    def load_card(self):
        with open(self.card_file) as f:
            self.card = json.load(f)
        self.card.setdefault("blocks", {})
        self.card.setdefault("keys", {})
        self.authed = set()

    def save_card(self):
        tmp = self.card_file + ".tmp"
        with open(tmp, "w") as f:
            json.dump(self.card, f)
        os.replace(tmp, self.card_file)

    def block(self, n):
        return bytes.fromhex(self.card["blocks"].get(str(n), "00" * 16))

    def event(self, line):
        words = line.split()
        if not words:
            return
        self.note("event: " + line)
        if words[0] == "lay":
            self.load_card()
            if self.armed:
                self.armed = False
                self.note("present " + self.card["serial"].upper())
                self.send(bytes([6, 0, 4]) + bytes.fromhex(self.card["serial"]))
        elif words[0] == "release":
            if self.held is not None:
                self.send(self.held)
                self.held = None
        elif words[0] == "remove":
            self.card = None
            self.authed = set()
        elif words[0] == "fault":
            if words[1] == "none":
                self.faults = set()
                self.next_status = None
            elif words[1] == "status":
                self.next_status = int(words[2])
            else:
                self.faults.add(words[1])

    # Requests ------------------------------------------------------------------------------

    def handle(self, packet):
        self.note(packet.hex().upper())
        command, params = packet[1], packet[2:]
        if command == 0x0B and len(params) == 1:
            return self.reply(0)
        if command == 0x13 and params == b"\x26":
            self.armed = True
            return
        if command == 0x15 and not params:
            self.armed = False
            return self.reply(0)
        if command == 0x01 and not params:
            self.authed = set()
            return self.reply(0)
        if command == 0x06 and len(params) == 8 and params[0] == 0x60:
            if self.card is None:
                return self.reply(3)
            sector = params[1]
            key = self.card["keys"].get(str(sector), DEFAULT_KEY)
            if params[2:].hex().upper() != key.upper():
                self.authed.discard(sector)
                return self.reply(1)
            self.authed.add(sector)
            return self.reply(0)
        if command in (0x20, 0x21) and len(params) >= 5 and params[:2] == b"\x26\x60":
            sector, block, again = params[2], params[3], params[4]
            data = params[5:]
            if block != again or (command == 0x20 and data) or (command == 0x21 and len(data) != 16):
                return self.reply(255)
            if self.card is None:
                return self.reply(3)
            if sector not in self.authed or block // 4 != sector or block >= 64:
                return self.reply(1)
            if command == 0x20:
                if "short" in self.faults:
                    return self.send(b"\x01\x01")
                return self.reply(0, self.block(block))
            if block == 33 and "stamp" in self.faults:
                return self.reply(1)
            self.card["blocks"][str(block)] = data.hex().upper()
            self.save_card()
            return self.reply(0)
        if command == 0x12 and params == b"\x26\x00":
            if self.card is None:
                return self.reply(3)
            if "short" in self.faults:
                return self.send(b"\x01\x01")
            return self.reply(0, bytes([4]) + bytes.fromhex(self.card["serial"]))
        return self.reply(255)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("port")
    ap.add_argument("--log", default="")
    ap.add_argument("--events", default="")
    ap.add_argument("--card", default="")
    args = ap.parse_args()

    fd = os.open(args.port, os.O_RDWR | os.O_NOCTTY)
    log = open(args.log, "a", buffering=1) if args.log else None
    reader = Reader(fd, log, args.card)
    if log:
        log.write("#ready\n")
    events = EventFile(args.events)
    pending = b""
    while True:
        try:
            chunk = read_or_send(fd, TextEvents(events, reader))
        except OSError:
            return 0
        if not chunk:
            return 0
        pending += chunk
        while pending and len(pending) >= pending[0] + 1:
            size = pending[0] + 1
            packet, pending = pending[:size], pending[size:]
            if len(packet) >= 2:
                reader.handle(packet)


class TextEvents:
    """The test's lines are orders to the reader, not bytes to send."""

    def __init__(self, events, reader):
        self.events = events
        self.reader = reader

    def new_events(self):
        for line in self.events.new_events():
            self.reader.event(line.decode("latin-1").strip())
        return []


if __name__ == "__main__":
    sys.exit(main())
