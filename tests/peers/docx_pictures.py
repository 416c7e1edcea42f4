#!/usr/bin/python3
"""Reads a .docx with python-docx and prints one line per inline picture, in document order:
its image part's content type and the PNG's pixel size as read from the PNG header."""
import struct
import sys

import docx


def main(path):
    document = docx.Document(path)
    for shape in document.inline_shapes:
        blip = shape._inline.graphic.graphicData.pic.blipFill.blip
        part = document.part.related_parts[blip.embed]
        blob = part.blob
        if blob[:8] != b"\x89PNG\r\n\x1a\n" or blob[12:16] != b"IHDR":
            print("%s not-png" % part.content_type)
            continue
        width, height = struct.unpack(">II", blob[16:24])
        print("%s %dx%d" % (part.content_type, width, height))


if __name__ == "__main__":
    main(sys.argv[1])
