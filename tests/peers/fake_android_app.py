#!/usr/bin/env python3
"""The SMS sending app on an Android phone, reached through adb's forward of 127.0.0.1:2000.

  fake_android_app.py ADDRESS --log FILE [--port 2000] [--replies OK,TEXT,silent,...]

Takes one connection at a time. Each line is an SMS line, URL-encoded UTF-8, logged decoded as
"sms <line>" and answered by the next entry of --replies (OK when they run out): a reply line,
or "silent" for none (the app hangs on that message). "<quit>quit</quit>" as it came is
logged "quit", answered "bye" and the connection closed. "#ready" is logged once it listens.

With --records FILE it is a download app instead (TGetMySms, TGetc): "hello" is answered with
the count (--count, else the number of lines of FILE), each "goon" with the next line of FILE,
URL-encoded UTF-8, and "bye" when they run out (--no-bye: nothing, the app hangs). Every line
it receives is logged "line <line>". Any other line is a contact to store (TSetPB, forwarded to
the same port): logged URL-decoded as "store <line>" and answered "OK".
"""
import argparse
import socket
import sys
import urllib.parse


def serve(server, log, session):
    """Takes one connection at a time; session() gives each a handler of its lines, which
    returns False to close the connection."""
    while True:
        conn, _ = server.accept()
        log.write("connected\n")
        on_line = session(conn)
        buffer = b""
        open_ = True
        while open_:
            data = conn.recv(65536)
            if not data:
                log.write("closed\n")
                break
            buffer += data
            while open_ and b"\n" in buffer:
                raw, buffer = buffer.split(b"\n", 1)
                open_ = on_line(raw.rstrip(b"\r").decode("utf-8"))
        conn.close()


def sending_app(args, log):
    replies = [r for r in args.replies.split(",") if r]

    def session(conn):
        state = {"hung": False}

        def on_line(line):
            if line == "<quit>quit</quit>":
                log.write("quit\n")
                if not state["hung"]:
                    conn.sendall(b"bye\r\n")
                return False
            log.write("sms " + urllib.parse.unquote_plus(line) + "\n")
            reply = replies.pop(0) if replies else "OK"
            if reply == "silent":
                state["hung"] = True
            if not state["hung"]:
                conn.sendall(reply.encode("utf-8") + b"\r\n")
            return True
        return on_line
    return session


def download_app(args, log):
    with open(args.records, encoding="utf-8") as f:
        records = [line.rstrip("\r\n") for line in f if line.rstrip("\r\n")]
    count = args.count if args.count is not None else str(len(records))

    def session(conn):
        pending = list(records)

        def on_line(line):
            log.write("line " + line + "\n")
            if urllib.parse.unquote_plus(line) == "<quit>quit</quit>":
                log.write("quit\n")
                conn.sendall(b"bye\r\n")
                return False
            if line == "hello":
                conn.sendall(count.encode("utf-8") + b"\r\n")
            elif line == "goon":
                if pending:
                    conn.sendall(urllib.parse.quote_plus(pending.pop(0), safe="*@._-$!'()").encode("ascii") + b"\r\n")
                elif not args.no_bye:
                    conn.sendall(b"bye\r\n")
            else:
                log.write("store " + urllib.parse.unquote_plus(line) + "\n")
                conn.sendall(b"OK\r\n")
            return True
        return on_line
    return session


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("address")
    ap.add_argument("--log", required=True)
    ap.add_argument("--port", type=int, default=2000)
    ap.add_argument("--replies", default="")
    ap.add_argument("--records")
    ap.add_argument("--count")
    ap.add_argument("--no-bye", action="store_true")
    args = ap.parse_args()
    log = open(args.log, "a", buffering=1, encoding="utf-8")
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind((args.address, args.port))
    server.listen(1)
    log.write("#ready\n")
    serve(server, log, download_app(args, log) if args.records else sending_app(args, log))


if __name__ == "__main__":
    sys.exit(main())
