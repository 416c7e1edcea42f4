#!/usr/bin/python3
"""Reads one mail message (file named on the command line) the way a mail reader does, with
Python's email package and its modern policy, and prints what it found as JSON: the header
fields decoded, the part tree with decoded texts, file names, content ids and the SHA-256 of
every binary part. File-name parameters are also decoded form by form (the quoted one holding
an encoded word, and the RFC 2231 extended one), so both can be checked."""

import base64
import email
import email.policy
import hashlib
import json
import re
import sys
import urllib.parse

PARAM = re.compile(r';\s*([A-Za-z0-9_*.-]+)\s*=\s*("(?:[^"\\]|\\.)*"|[^;\s]+)')
WORD = re.compile(r'=\?([^?]+)\?([bBqQ])\?([^?]*)\?=')


def unfold(value):
    return re.sub(r'\r?\n[ \t]', ' ', value)


def decode_quoted(value):
    """A quoted parameter; one or more encoded words in it are decoded as older readers do."""
    if value.startswith('"'):
        value = re.sub(r'\\(.)', r'\1', value[1:-1])
    words = re.split(r'\s+', value.strip())
    if not all(WORD.fullmatch(word) for word in words):
        return value
    data, charset = b'', None
    for word in words:
        word_charset, kind, text = WORD.fullmatch(word).groups()
        if kind.upper() != 'B':
            raise ValueError('unexpected Q encoding')
        if charset not in (None, word_charset.lower()):
            raise ValueError('mixed charsets')
        charset = word_charset.lower()
        data += base64.b64decode(text)
    return data.decode(charset, 'replace')


def decode_extended(value):
    charset, _language, text = value.split("'", 2)
    return urllib.parse.unquote_to_bytes(text).decode(charset, 'replace')


def raw_forms(part, header):
    """Each name parameter of a header decoded on its own; numbered sections of an extended
    parameter are joined first."""
    forms = {}
    sections = {}
    for name, value in part.raw_items():
        if name.lower() != header:
            continue
        for attribute, raw in PARAM.findall(unfold(value)):
            base, number, extended = re.fullmatch(r'([a-z._-]+)(?:\*(\d+))?(\*)?', attribute.lower()).groups()
            if base not in ('name', 'filename'):
                continue
            if number is None and not extended:
                forms[base] = decode_quoted(raw)
            elif number is None:
                forms[base + '*'] = decode_extended(raw)
            else:
                sections.setdefault(base, []).append((int(number), bool(extended), raw))
    for base, parts in sections.items():
        charset = 'ascii'
        data = b''
        for number, extended, raw in sorted(parts):
            if extended:
                if number == 0:
                    charset, _language, raw = raw.split("'", 2)
                data += urllib.parse.unquote_to_bytes(raw)
            else:
                data += raw.strip('"').encode('ascii')
        forms[base + '*'] = data.decode(charset, 'replace')
    return forms


def mailbox(header):
    if header is None:
        return None
    return [{'name': a.display_name, 'address': a.addr_spec} for a in header.addresses]


def describe(part):
    node = {'type': part.get_content_type(), 'defects': [type(d).__name__ for d in part.defects]}
    if part.is_multipart():
        params = part['content-type'].params
        node['boundary'] = part.get_boundary()
        node['type_param'] = params.get('type')
        node['parts'] = [describe(p) for p in part.iter_parts()]
        return node
    node['charset'] = part.get_content_charset()
    node['transfer_encoding'] = part.get('content-transfer-encoding')
    node['content_id'] = part.get('content-id')
    node['disposition'] = part.get_content_disposition()
    node['filename'] = part.get_filename()
    node['name'] = part['content-type'].params.get('name') if part['content-type'] else None
    node['forms'] = {**raw_forms(part, 'content-type'), **raw_forms(part, 'content-disposition')}
    payload = part.get_payload(decode=True)
    if part.get_content_maintype() == 'text':
        node['text'] = payload.decode(part.get_content_charset() or 'ascii', 'replace')
    node['size'] = len(payload)
    node['sha256'] = hashlib.sha256(payload).hexdigest()
    return node


def main():
    with open(sys.argv[1], 'rb') as f:
        raw = f.read()
    message = email.message_from_bytes(raw, policy=email.policy.default)
    date = message['date']
    result = {
        'header_names': [name for name, _ in message.raw_items()],
        'message_id': message['message-id'],
        'subject': message['subject'],
        'from': mailbox(message['from']),
        'reply_to': mailbox(message['reply-to']),
        'to': mailbox(message['to']),
        'cc': mailbox(message['cc']),
        'date': date.datetime.isoformat() if date is not None and date.datetime else None,
        'address_defects': [type(d).__name__ for key in ('from', 'reply-to', 'to', 'cc', 'subject')
                            if message[key] is not None for d in message[key].defects],
        'tree': describe(message),
    }
    json.dump(result, sys.stdout, ensure_ascii=False)


if __name__ == '__main__':
    main()
