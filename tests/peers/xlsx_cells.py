#!/usr/bin/python3
"""Reads a workbook with openpyxl and prints its sheets as JSON: for each sheet its name and
rows, each cell as [type, value] with type one of s (string), n (number), d (date/time),
b (boolean), "" (empty)."""
import datetime
import json
import sys

import openpyxl


def cell(value):
    if value is None:
        return ["", None]
    if isinstance(value, bool):
        return ["b", value]
    if isinstance(value, (int, float)):
        return ["n", value]
    if isinstance(value, datetime.datetime):
        return ["d", value.strftime("%Y-%m-%d %H:%M:%S")]
    return ["s", str(value)]


book = openpyxl.load_workbook(sys.argv[1])
print(json.dumps([{"name": sheet.title,
                   "rows": [[cell(v) for v in row] for row in sheet.iter_rows(values_only=True)]}
                  for sheet in book.worksheets], ensure_ascii=False))
