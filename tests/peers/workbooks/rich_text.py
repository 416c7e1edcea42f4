"""Writes a workbook whose one cell holds a rich text of many runs, as a spreadsheet stores text
formatted piece by piece: each run a <t> of its own, every run short enough to read alone.

usage: rich_text.py xlsx PATH RUNS LENGTH [--inline]
The sheet "长文字" holds in A1 one text of RUNS runs of LENGTH characters each, a shared string
by default, an inline string with --inline. The parts are written as they stream, so a text of
hundreds of millions of characters costs this script little memory and the file stays small.
"""
import sys
import zipfile

from sheet_xml import MAIN, package_parts

kind, path = sys.argv[1], sys.argv[2]
runs, length = int(sys.argv[3]), int(sys.argv[4])
inline = '--inline' in sys.argv[5:]
if kind != 'xlsx':
    sys.exit('only xlsx')
sheet = '长文字'
run = ('<r><rPr><b/></rPr><t>%s</t></r>' % (('长' + 'x' * 9) * (length // 10) + '长' * (length % 10))).encode('utf-8')


def write_runs(part, head, tail):
    part.write(head.encode('utf-8'))
    for _ in range(runs):
        part.write(run)
    part.write(tail.encode('utf-8'))


with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
    for name, data in package_parts(sheet).items():
        z.writestr(name, data.encode('utf-8'))
    head = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><worksheet xmlns="%s"><sheetData><row r="1">' % MAIN
    with z.open('xl/worksheets/sheet1.xml', 'w', force_zip64=True) as part:
        if inline:
            write_runs(part, head + '<c r="A1" t="inlineStr"><is>', '</is></c></row></sheetData></worksheet>')
        else:
            part.write((head + '<c r="A1" t="s"><v>0</v></c></row></sheetData></worksheet>').encode('utf-8'))
    with z.open('xl/sharedStrings.xml', 'w', force_zip64=True) as part:
        head = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><sst xmlns="%s" count="1" uniqueCount="1">' % MAIN
        if inline:
            part.write((head + '</sst>').encode('utf-8'))
        else:
            write_runs(part, head + '<si>', '</si></sst>')
