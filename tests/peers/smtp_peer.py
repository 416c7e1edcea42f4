#!/usr/bin/python3
"""A real SMTP server (aiosmtpd) on 127.0.0.1 for the SMTP session tests.

Prints "PORT <n>" once it listens, then serves until killed. Every EHLO, login and message is
written to the JSON file given with --record (rewritten whole after each event), so a test
reads what the server really received.

  --tls starttls   plain greeting; STARTTLS required before AUTH and MAIL
  --tls implicit   TLS from the first byte
  --tls none       plain only; AUTH LOGIN offered without TLS
  --account user:password  a further login the server accepts (repeatable)
  --no-auth        offer no AUTH at all: mail is taken without a login
  --refuse mail|rset|mail-once|rset-once|data-once   answer 421 to MAIL FROM or to RSET;
                   the -once forms only to the first such command the server gets; data-once
                   answers the first DATA 554
  --split-ehlo     send the EHLO reply in two writes with a pause between them
  --light          record only how many messages came and their bytes, in "received" and
                   "bytes" (for timing many messages: the record stays small however many come)
  --inject-after-starttls  send a forged "250" line in the same write as "220 Ready to start
                   TLS", as a man in the middle would (STARTTLS command injection)
  --hold-answer N  record the N-th message (from 1) and answer its end of data only after
                   --hold-seconds (default: never)
  --hold-at mail|rcpt|data|end|drop  where the N-th mail (counted by MAIL FROM) is held
                   instead: its MAIL FROM, its first RCPT TO, its DATA (no 354 yet) or its end of
                   data (the default); a "HOLD" event is recorded as the hold begins. drop: the
                   connection is cut at the N-th mail's end of data, the mail not taken
"""

import argparse
import asyncio
import base64
import json
import os
import ssl
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Recorder:
    def __init__(self, path, light=False):
        self.path = path
        self.light = light
        self.data = {"events": [], "messages": [], "connections": 0}
        if light:
            self.data.update(received=0, bytes=0)
        self.flush()

    def flush(self):
        temp = self.path + ".tmp"
        with open(temp, "w", encoding="utf-8") as out:
            json.dump(self.data, out)
        os.replace(temp, self.path)

    def event(self, **fields):
        if self.light:
            return
        self.data["events"].append(fields)
        self.flush()


def is_tls(server):
    return server.transport is not None and server.transport.get_extra_info("sslcontext") is not None


class Handler:
    def __init__(self, recorder, refuse, split_ehlo, hold_answer=0, hold_seconds=3600, hold_at="end"):
        self.recorder = recorder
        self.refuse = refuse
        self.split_ehlo = split_ehlo
        self.refused_once = False
        self.hold_answer = hold_answer
        self.hold_seconds = hold_seconds
        self.hold_at = hold_at
        self.mails = 0  # MAIL FROM commands so far
        self.held = False

    async def hold(self, at):
        """Holds the answer of the step `at` of the held mail, once."""
        if self.held or self.hold_at != at or self.mails != self.hold_answer:
            return
        self.held = True
        self.recorder.event(command="HOLD", at=at)
        await asyncio.sleep(self.hold_seconds)

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        self.recorder.event(command="EHLO", name=hostname, tls=is_tls(server))
        # With an EHLO hook the server leaves naming the session to the handler.
        session.host_name = hostname
        if self.split_ehlo:
            for line in responses[:-1]:
                await server.push(line)
            await asyncio.sleep(0.3)
            return responses[-1:]
        return responses

    async def handle_MAIL(self, server, session, envelope, address, options):
        self.recorder.event(command="MAIL", address=address, tls=is_tls(server))
        self.mails += 1
        await self.hold("mail")
        if self.refuse == "mail" or (self.refuse == "mail-once" and not self.refused_once):
            self.refused_once = True
            return "421 4.7.0 Too many messages, try again later"
        envelope.mail_from = address
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, options):
        self.recorder.event(command="RCPT", address=address)
        await self.hold("rcpt")
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_RSET(self, server, session, envelope):
        self.recorder.event(command="RSET")
        if self.refuse == "rset" or (self.refuse == "rset-once" and not self.refused_once):
            self.refused_once = True
            return "421 4.7.0 Too many messages, try again later"
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.hold_at == "drop" and not self.held and self.mails == self.hold_answer:
            self.held = True
            self.recorder.event(command="HOLD", at="drop")
            server.transport.abort()
            return "421 4.3.0 Gone"
        login = getattr(session.auth_data, "login", None)
        if self.recorder.light:
            self.recorder.data["received"] += 1
            self.recorder.data["bytes"] += len(envelope.original_content)
            self.recorder.flush()
            return "250 Message accepted"
        self.recorder.data["messages"].append({
            "user": login.decode("utf-8") if login else None,
            "from": envelope.mail_from,
            "to": list(envelope.rcpt_tos),
            "content": base64.b64encode(envelope.original_content).decode("ascii"),
        })
        self.recorder.event(command="DATA")
        # The mail is taken; the client learns it late or never.
        await self.hold("end")
        return "250 Message accepted"


def make_authenticator(recorder, accounts):
    def authenticator(server, session, envelope, mechanism, auth_data):
        login = auth_data.login.decode("utf-8") if isinstance(auth_data, LoginPassword) else None
        ok = (login is not None and login in accounts
              and auth_data.password.decode("utf-8") == accounts[login])
        recorder.event(command="AUTH", mechanism=mechanism, ok=ok, tls=is_tls(server), user=login)
        # handled=False: the server answers 535 itself.
        return AuthResult(success=ok, handled=False, auth_data=auth_data)
    return authenticator


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tls", choices=["starttls", "implicit", "none"], default="starttls")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--user", default="shop")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--account", action="append", default=[])
    parser.add_argument("--no-auth", action="store_true")
    parser.add_argument("--refuse", choices=["mail", "rset", "mail-once", "rset-once", "data-once"])
    parser.add_argument("--split-ehlo", action="store_true")
    parser.add_argument("--light", action="store_true")
    parser.add_argument("--inject-after-starttls", action="store_true")
    parser.add_argument("--hold-answer", type=int, default=0)
    parser.add_argument("--hold-seconds", type=float, default=3600)
    parser.add_argument("--hold-at", choices=["mail", "rcpt", "data", "end", "drop"], default="end")
    parser.add_argument("--record", required=True)
    args = parser.parse_args()
    # aiosmtpd warns about its own deprecated session fields on every login.
    warnings.simplefilter("ignore")

    recorder = Recorder(args.record, args.light)
    context = None
    if args.tls != "none":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)

    handler = Handler(recorder, args.refuse, args.split_ehlo, args.hold_answer, args.hold_seconds, args.hold_at)
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)

    accounts = {args.user: args.password}
    for account in args.account:
        name, _, secret = account.partition(":")
        accounts[name] = secret

    class CountingSMTP(SMTP):
        def connection_made(self, transport):
            recorder.data["connections"] += 1
            if not recorder.light:
                recorder.flush()
            super().connection_made(transport)

        async def smtp_DATA(self, arg):
            if args.refuse == "data-once" and not handler.refused_once:
                handler.refused_once = True
                recorder.event(command="DATA refused")
                await super().push("554 5.7.1 Not now")
                return
            await handler.hold("data")
            await super().smtp_DATA(arg)

        async def push(self, status):
            # One write: the forged line is waiting in the client's buffer with the 220.
            if args.inject_after_starttls and status.startswith("220 Ready to start TLS"):
                status += "\r\n250-injected\r\n250 AUTH LOGIN"
            await super().push(status)

    def factory():
        return CountingSMTP(handler,
                    hostname="peer.test",
                    tls_context=context if args.tls == "starttls" else None,
                    require_starttls=args.tls == "starttls",
                    # The server knows only of TLS begun by STARTTLS; over implicit TLS the whole
                    # connection is encrypted already.
                    auth_require_tls=args.tls == "starttls",
                    authenticator=None if args.no_auth else make_authenticator(recorder, accounts),
                    loop=loop)

    server = loop.run_until_complete(loop.create_server(
        factory, host="127.0.0.1", port=0, ssl=context if args.tls == "implicit" else None))
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    try:
        loop.run_forever()
    finally:
        server.close()


if __name__ == "__main__":
    sys.exit(main())
