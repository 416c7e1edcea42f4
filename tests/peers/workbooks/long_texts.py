"""Writes a workbook whose cells all show one long shared text, as a spreadsheet stores a
column filled down: the text once in the shared string table, every cell pointing at it.

usage: long_texts.py KIND PATH ROWS COLUMNS LENGTH [--titles] [--cdata]
KIND "xlsx" (written as Excel writes it) or "xls" (xlwt, whose string table is shared too).
The sheet "长文字" holds ROWS x COLUMNS cells of one text of LENGTH characters. With --titles a
first row of distinct titles goes above them: "短信内容", "产品名称", "备注", then "列4", "列5", ...
With --cdata (.xlsx) the long text is written as a CDATA section with a "<" in place of every
"x", as no spreadsheet writes it but XML allows.
"""
import sys
import zipfile

from sheet_xml import MAIN, column_name, escape, package_parts

kind, path = sys.argv[1], sys.argv[2]
rows, columns, length = (int(a) for a in sys.argv[3:6])
titled = '--titles' in sys.argv[6:]
cdata = '--cdata' in sys.argv[6:]
text = ('长' + 'x' * 9) * (length // 10) + '长' * (length % 10)
sheet = '长文字'


def titles():
    first = ['短信内容', '产品名称', '备注']
    return (first + ['列%d' % (c + 1) for c in range(len(first), columns)])[:columns]


def quoted(value):
    if cdata and value == text:
        return '<![CDATA[%s]]>' % value.replace('x', '<')
    return escape(value)


def write_xlsx():
    strings = [text] + (titles() if titled else [])
    lines = []
    r = 0
    if titled:
        r += 1
        cells = ''.join('<c r="%s%d" t="s"><v>%d</v></c>' % (column_name(c), r, c + 1) for c in range(columns))
        lines.append('<row r="%d">%s</row>' % (r, cells))
    for _ in range(rows):
        r += 1
        cells = ''.join('<c r="%s%d" t="s"><v>0</v></c>' % (column_name(c), r) for c in range(columns))
        lines.append('<row r="%d">%s</row>' % (r, cells))
    parts = package_parts(sheet)
    parts['xl/worksheets/sheet1.xml'] = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<worksheet xmlns="%s"><sheetData>%s</sheetData></worksheet>' % (MAIN, ''.join(lines)))
    parts['xl/sharedStrings.xml'] = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<sst xmlns="%s" count="%d" uniqueCount="%d">%s</sst>'
        % (MAIN, rows * columns + len(strings) - 1, len(strings),
           ''.join('<si><t>%s</t></si>' % quoted(s) for s in strings)))
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, data in parts.items():
            z.writestr(name, data.encode('utf-8'))


def write_xls():
    import xlwt
    wb = xlwt.Workbook(encoding='utf-8')
    ws = wb.add_sheet(sheet)
    first = 0
    if titled:
        for c, title in enumerate(titles()):
            ws.write(0, c, title)
        first = 1
    for r in range(first, first + rows):
        for c in range(columns):
            ws.write(r, c, text)
    wb.save(path)


write_xlsx() if kind == 'xlsx' else write_xls()
