#!/usr/bin/python3
"""The agent program on a Windows Mobile phone, as the simulated phone runs it: in the phone's
root folder, with the command line the PC gave as its one argument:
  "STORAGE" "NUMBER" "TEXT"   (TEXT the Base64 of the message's GBK bytes)

Each run appends {"storage", "number", "text"} (the text decoded) to agent.log in the root, or
{"bad": command line} when the line is not of that form. What it does next is the first line of
agent_script in the root, which it removes ("ok" when there is none):
  ok            writes STORAGE\\result.lst saying "<OkFlag>1</OkFlag>"
  error:TEXT    writes a result.lst with TEXT between <ErrorInfo> and </ErrorInfo>
  none          writes no result
The result file is GBK, as the phone's agent writes it.

Copied under another agent's name it is that agent, started with "STORAGE" alone, and logs
{"agent": name, "storage", "version"} (version: the text after "# version: " in its own file):
  TAgentDS.exe    lists the messages: sms_store.lst of the root as STORAGE\resultsms.lst
                  (an empty SMSResult without it); it needs \MAPIlib.dll beside it
  TAgentPB.exe    phonebook.xml of the root as STORAGE\tdownpb.xml
  TAgentSIB.exe   simbook.xml of the root as STORAGE\tdownpb.xml
  TAgentUpPB.exe  reads \tupwin.xml, leaves STORAGE\tuppb.ok (tuppberr.xml for error:TEXT)
agent_script's "none" leaves no result for these either.
"""
import base64
import json
import os
import sys


def next_step():
    try:
        with open("agent_script", encoding="utf-8") as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return "ok"
    if not lines:
        return "ok"
    with open("agent_script", "w", encoding="utf-8") as f:
        f.write("".join(line + "\n" for line in lines[1:]))
    return lines[0]


def place(storage, name, content):
    folder = storage.replace("\\", "/").lstrip("/")
    temporary = os.path.join(folder, name + ".tmp")
    with open(temporary, "wb") as f:
        f.write(content)
    os.replace(temporary, os.path.join(folder, name))


def read_root(name):
    try:
        with open(name, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def exchange_agent(name, line):
    storage = line[1:-1] if len(line) >= 2 and line[0] == '"' and line[-1] == '"' else ""
    version = ""
    for text in open(sys.argv[0], encoding="utf-8", errors="replace"):
        if text.startswith("# version: "):
            version = text[len("# version: "):].strip()
    with open("agent.log", "a", encoding="utf-8") as log:
        log.write(json.dumps({"agent": name, "storage": storage, "version": version}) + "\n")
    if not storage:
        return 1
    step = next_step()
    if step == "none":
        return 0
    if name == "TAgentDS.exe":
        if read_root("MAPIlib.dll") is None:
            return 1
        listing = read_root("sms_store.lst")
        place(storage, "resultsms.lst", listing if listing is not None
              else '<?xml version="1.0" encoding="GB2312"?>\r\n<SMSResult></SMSResult>\r\n'.encode("gbk"))
    elif name in ("TAgentPB.exe", "TAgentSIB.exe"):
        book = read_root("phonebook.xml" if name == "TAgentPB.exe" else "simbook.xml")
        place(storage, "tdownpb.xml", book or b"")
    elif name == "TAgentUpPB.exe":
        if read_root("tupwin.xml") is None or step.startswith("error:"):
            place(storage, "tuppberr.xml", step[6:].encode("gbk"))
        else:
            place(storage, "tuppb.ok", b"")
    return 0


def main():
    line = sys.argv[1] if len(sys.argv) > 1 else ""
    name = os.path.basename(sys.argv[0])
    if name in ("TAgentDS.exe", "TAgentPB.exe", "TAgentSIB.exe", "TAgentUpPB.exe"):
        return exchange_agent(name, line)
    parts = line[1:-1].split('" "') if len(line) >= 2 and line[0] == '"' and line[-1] == '"' else []
    with open("agent.log", "a", encoding="utf-8") as log:
        if len(parts) != 3:
            log.write(json.dumps({"bad": line}) + "\n")
            return 1
        storage, number, text = parts
        log.write(json.dumps({"storage": storage, "number": number,
                              "text": base64.b64decode(text).decode("gbk")}) + "\n")
    step = next_step()
    if step == "none":
        return 0
    if step.startswith("error:"):
        content = "<Result>\r\n<ErrorInfo>%s</ErrorInfo>\r\n<OkFlag>0</OkFlag>\r\n</Result>\r\n" % step[6:]
    else:
        content = "<Result>\r\n<OkFlag>1</OkFlag>\r\n</Result>\r\n"
    folder = storage.replace("\\", "/").lstrip("/")
    temporary = os.path.join(folder, "result.tmp")
    with open(temporary, "wb") as f:
        f.write(content.encode("gbk"))
    os.replace(temporary, os.path.join(folder, "result.lst"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
