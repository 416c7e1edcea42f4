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

from sheet_xml import column_name, escape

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
    main = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
    rel = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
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
    parts = {
        '[Content_Types].xml':
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
            '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
            '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
            '</Types>',
        '_rels/.rels':
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % rel,
        'xl/workbook.xml':
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="%s" sheetId="1" r:id="rId1"/></sheets></workbook>'
            % (main, rel, sheet),
        'xl/_rels/workbook.xml.rels':
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>'
            '<Relationship Id="rId2" Type="%s/sharedStrings" Target="sharedStrings.xml"/></Relationships>' % (rel, rel),
        'xl/worksheets/sheet1.xml':
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<worksheet xmlns="%s"><sheetData>%s</sheetData></worksheet>' % (main, ''.join(lines)),
        'xl/sharedStrings.xml':
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<sst xmlns="%s" count="%d" uniqueCount="%d">%s</sst>'
            % (main, rows * columns + len(strings) - 1, len(strings),
               ''.join('<si><t>%s</t></si>' % quoted(s) for s in strings)),
    }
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
