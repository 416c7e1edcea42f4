#!/usr/bin/env python3
"""An Android phone running the companion app, as the program meets it over Wi-Fi.

  fake_wifi_phone.py ADDRESS --log FILE --name EQUIP --code CODE [--pc ADDRESS]
                     [--dial answer|silent|fail:TEXT] [--refuse 1,6,9] [--ignore 1,6,9] [--replies OK,ERROR,drop,...]
                     [--quit drop|ok] [--no-tcp] [--commands FILE] [--records FILE] [--count TEXT]
                     [--calendar TEXT] [--stall N]

Listens on ADDRESS port 30888 for datagrams (UDP) and sessions (TCP). Datagrams are UTF-8
under DES-ECB with the key "mapleKrow" (its first 8 bytes), fill bytes holding the fill
length, as hex; this phone writes upper-case hex.

Datagrams from the PC ("<SCMD=n/><RAND=code/><MSG=text/>"): 0 is answered with 200 to the
sender, 5 (dial) with 205, with 405 and the text of --dial fail:TEXT, or not at all (silent);
1, 6 and 9 with 301/306/309, or 501/506/509 when listed in --refuse, or not at all when
listed in --ignore. Every datagram is logged
as "udp <text>".

--commands is a file the test appends lines to (UTF-8); each new line makes the phone send a
datagram to --pc port 30888: "hello" (0), "bye" (4), "ring NUMBER" (206), "raw TEXT" (TEXT as
it is, encrypted).

--no-tcp leaves the TCP port closed. A TCP session begins with the first line, hex under the key "pinEcrate", logged "tcp <plain>";
<TSCMD=8/> is answered "Hello from NAME", <TSCMD=3/> (a calendar event) with --calendar
(default "3"; "silent": no answer). Each line
after the first of an SMS or calendar session is logged as it came ("line
<line>"); an SMS line is also logged URL-decoded as "sms <line>" (a calendar line as "cal
<line>") and answered by the next entry of --replies (OK when they run out): a reply
line, "drop" to close the connection without one, "okdrop" to answer OK and close it at
once, or "silent" to keep it open without one.
"<quit>quit</quit>" (plain or encoded)
is logged "quit", answered "bye" and the session closed (--quit drop: closed without an
answer; --quit ok: answered "OK" and kept open). A session the PC closes is logged "closed".

--records FILE: a session opened by <TSCMD=1/>, 6 or 9 (SMS, phone book, call list) is a
download: the first line is answered with the number of lines of FILE (or --count TEXT as it
is), each "goon" (logged "line goon") with the next line, URL-encoded UTF-8, and "bye" when
they run out. --stall N: after N lines every "goon" is logged and never answered.

A session opened by <TSCMD=7/> stores contacts: the first line is answered "OK", each line after
it logged URL-decoded as "store <line>" and answered "OK".
"""
import argparse
import os
import select
import socket
import sys
import urllib.parse

from Cryptodome.Cipher import DES

PORT = 30888


def des(key):
    return DES.new(key.encode("latin-1")[:8].ljust(8, b"\0"), DES.MODE_ECB)


def encrypt(text, key):
    data = text.encode("utf-8")
    fill = 8 - len(data) % 8
    return des(key).encrypt(data + bytes([fill]) * fill).hex().upper()


def decrypt(hex_text, key):
    plain = des(key).decrypt(bytes.fromhex(hex_text.strip()))
    while plain and plain[-1] <= 8:
        plain = plain[:-1]
    return plain.decode("utf-8")


class Phone:
    def __init__(self, args):
        self.args = args
        self.replies = [r for r in (args.replies or "").split(",") if r]
        self.refuse = {int(n) for n in (args.refuse or "").split(",") if n}
        self.ignore = {int(n) for n in (args.ignore or "").split(",") if n}
        self.udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.udp.bind((args.address, PORT))
        self.tcp = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.tcp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.tcp.bind((args.address, PORT))
        if not args.no_tcp:
            self.tcp.listen(5)
        self.sessions = {}  # socket -> [buffer, first line seen, records or call lines left or None, line kind]
        self.commands_done = 0

    def log(self, line):
        with open(self.args.log, "a", encoding="utf-8") as f:
            f.write(line + "\n")

    def send_ccmd(self, n, msg, to):
        text = "<CCMD=%d/><RAND=%s/><MSG=%s/><EQUIP=%s/>" % (n, self.args.code, msg, self.args.name)
        self.send_text(text, to)

    def send_text(self, text, to):
        self.udp.sendto(encrypt(text, "mapleKrow").encode("ascii"), to)

    def on_datagram(self, data, sender):
        try:
            text = decrypt(data.decode("ascii"), "mapleKrow")
        except Exception as error:  # noqa: BLE001 - a broken datagram is logged, not fatal
            self.log("udp? %r" % error)
            return
        self.log("udp " + text)
        if not text.startswith("<SCMD="):
            return
        n = int(text[len("<SCMD="):text.index("/>")])
        msg = text[text.index("<MSG=") + 5:text.rindex("/>")]
        if n == 0:
            self.send_ccmd(200, "", sender)
        elif n == 5:
            if self.args.dial == "answer":
                self.send_ccmd(205, msg, sender)
            elif self.args.dial.startswith("fail:"):
                self.send_ccmd(405, self.args.dial[5:], sender)
        elif n in self.ignore:
            pass
        elif n in (1, 6, 9):
            self.send_ccmd((500 if n in self.refuse else 300) + n, "", sender)

    def poll_commands(self):
        path = self.args.commands
        if not path or not os.path.exists(path):
            return
        with open(path, "rb") as f:
            f.seek(self.commands_done)
            data = f.read()
        end = data.rfind(b"\n")
        if end < 0:
            return
        self.commands_done += end + 1
        pc = (self.args.pc, PORT)
        for line in data[:end].decode("utf-8").split("\n"):
            word, _, rest = line.partition(" ")
            if word == "hello":
                self.send_ccmd(0, "", pc)
            elif word == "bye":
                self.send_ccmd(4, "", pc)
            elif word == "ring":
                self.send_ccmd(206, rest, pc)
            elif word == "raw":
                self.send_text(rest, pc)

    def close(self, conn):
        self.sessions.pop(conn, None)
        conn.close()

    def on_line(self, conn, state, raw):
        line = raw.rstrip(b"\r").decode("utf-8", "replace")
        if not state[1]:
            state[1] = True
            plain = decrypt(line, "pinEcrate")
            self.log("tcp " + plain)
            if plain == "<TSCMD=8/>":
                conn.sendall(("Hello from %s\r\n" % self.args.name).encode("utf-8"))
            elif plain == "<TSCMD=7/>":
                state[3] = "store"
                conn.sendall(b"OK\r\n")
            elif plain == "<TSCMD=3/>":
                state[3] = "cal"
                if self.args.calendar != "silent":
                    conn.sendall((self.args.calendar + "\r\n").encode("utf-8"))
            elif self.args.records and plain[:10] in ("<TSCMD=1/>", "<TSCMD=6/>", "<TSCMD=9/>"):
                with open(self.args.records, encoding="utf-8") as f:
                    state[2] = [r.rstrip("\r\n") for r in f if r.rstrip("\r\n")]
                count = self.args.count if self.args.count is not None else str(len(state[2]))
                conn.sendall((count + "\r\n").encode("utf-8"))
            return True
        self.log("line " + line)
        decoded = urllib.parse.unquote_plus(line)
        if state[2] is not None and line == "goon":
            state[4] += 1
            if self.args.stall is not None and state[4] > self.args.stall:
                return True
            if state[2]:
                conn.sendall(urllib.parse.quote_plus(state[2].pop(0), safe="*@._-$!'()").encode("ascii") + b"\r\n")
            else:
                conn.sendall(b"bye\r\n")
            return True
        if decoded == "<quit>quit</quit>":
            self.log("quit")
            if self.args.quit == "ok":
                conn.sendall(b"OK\r\n")
                return True
            if self.args.quit != "drop":
                conn.sendall(b"bye\r\n")
            self.close(conn)
            return False
        if state[3] == "store":
            self.log("store " + decoded)
            conn.sendall(b"OK\r\n")
            return True
        self.log(state[3] + " " + decoded)
        reply = self.replies.pop(0) if self.replies else "OK"
        if reply in ("drop", "okdrop"):
            if reply == "okdrop":
                conn.sendall(b"OK\r\n")
                self.log("dropped")
            self.close(conn)
            return False
        if reply != "silent":
            conn.sendall((reply + "\r\n").encode("utf-8"))
        return True

    def on_session_data(self, conn):
        state = self.sessions[conn]
        try:
            data = conn.recv(4096)
        except OSError:
            data = b""
        if not data:
            self.log("closed")
            self.close(conn)
            return
        state[0] += data
        while b"\n" in state[0]:
            raw, _, state[0] = state[0].partition(b"\n")
            if not self.on_line(conn, state, raw):
                return

    def run(self):
        self.log("#ready")
        while True:
            self.poll_commands()
            listening = [] if self.args.no_tcp else [self.tcp]
            readable, _, _ = select.select([self.udp] + listening + list(self.sessions), [], [], 0.05)
            for sock in readable:
                if sock is self.udp:
                    data, sender = self.udp.recvfrom(65536)
                    self.on_datagram(data, sender)
                elif sock is self.tcp:
                    conn, _ = self.tcp.accept()
                    self.sessions[conn] = [b"", False, None, "sms", 0]
                elif sock in self.sessions:
                    self.on_session_data(sock)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("address")
    parser.add_argument("--log", required=True)
    parser.add_argument("--name", required=True)
    parser.add_argument("--code", required=True)
    parser.add_argument("--pc", default="127.0.0.1")
    parser.add_argument("--dial", default="answer")
    parser.add_argument("--refuse")
    parser.add_argument("--ignore")
    parser.add_argument("--replies")
    parser.add_argument("--quit")
    parser.add_argument("--no-tcp", action="store_true")
    parser.add_argument("--commands")
    parser.add_argument("--records")
    parser.add_argument("--count")
    parser.add_argument("--calendar", default="3")
    parser.add_argument("--stall", type=int)
    args = parser.parse_args()
    open(args.log, "w").close()
    Phone(args).run()


if __name__ == "__main__":
    sys.exit(main())
