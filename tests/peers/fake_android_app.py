#!/usr/bin/env python3
"""The SMS sending app on an Android phone, reached through adb's forward of 127.0.0.1:2000.

  fake_android_app.py ADDRESS --log FILE [--port 2000] [--replies OK,TEXT,silent,...]

Takes one connection at a time. Each line is an SMS line, URL-encoded UTF-8, logged decoded as
"sms <line>" and answered by the next entry of --replies (OK when they run out): a reply line,
or "silent" for none (the app hangs on that message). "<quit>quit</quit>" as it came is
logged "quit", answered "bye" and the connection closed. "#ready" is logged once it listens.
"""
import argparse
import socket
import sys
import urllib.parse


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("address")
    ap.add_argument("--log", required=True)
    ap.add_argument("--port", type=int, default=2000)
    ap.add_argument("--replies", default="")
    args = ap.parse_args()
    replies = [r for r in args.replies.split(",") if r]
    log = open(args.log, "a", buffering=1, encoding="utf-8")
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind((args.address, args.port))
    server.listen(1)
    log.write("#ready\n")
    while True:
        conn, _ = server.accept()
        log.write("connected\n")
        buffer = b""
        hung = False
        while True:
            data = conn.recv(65536)
            if not data:
                log.write("closed\n")
                break
            buffer += data
            while b"\n" in buffer:
                raw, buffer = buffer.split(b"\n", 1)
                line = raw.rstrip(b"\r").decode("utf-8")
                if line == "<quit>quit</quit>":
                    log.write("quit\n")
                    if not hung:
                        conn.sendall(b"bye\r\n")
                    conn.close()
                    break
                log.write("sms " + urllib.parse.unquote_plus(line) + "\n")
                reply = replies.pop(0) if replies else "OK"
                if reply == "silent":
                    hung = True
                if not hung:
                    conn.sendall(reply.encode("utf-8") + b"\r\n")
            else:
                continue
            break
        conn.close()


if __name__ == "__main__":
    sys.exit(main())
