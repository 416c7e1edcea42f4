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


def main():
    line = sys.argv[1] if len(sys.argv) > 1 else ""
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
