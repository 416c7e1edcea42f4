"""Writes the test workbooks with openpyxl (.xlsx) and xlwt (.xls).

usage: write_workbook.py KIND PATH JSON
KIND "xlsx" or "xls"; JSON is a list of sheets [name, rows], each row a list of cells:
null (no cell), a string, a number, or {"date": "yyyy-mm-dd[ HH:MM:SS]", "format": code}.
A format "builtin:N" stores the built-in number format id N (ids openpyxl does not name).
Extra .xlsx cell kinds, stored in the sheet XML as Excel writes them:
{"inline": text}, {"shared": text}, {"rich": [run, ...]} (a shared string of runs and a
phonetic run), {"bool": 0/1},
{"formula": f, "cached": text} (a text result), {"formula": f, "number": n}.
The flag "--1904" sets the 1904 date system (.xlsx).
"""
import datetime
import json
import re
import sys
import zipfile

from sheet_xml import column_name, escape

kind, path, spec = sys.argv[1], sys.argv[2], json.loads(sys.argv[3])
date1904 = '--1904' in sys.argv[4:]


def parse_date(text):
    if ' ' in text:
        return datetime.datetime.strptime(text, '%Y-%m-%d %H:%M:%S')
    return datetime.datetime.strptime(text, '%Y-%m-%d').date()


def write_xlsx():
    import openpyxl
    wb = openpyxl.Workbook()
    if date1904:
        from openpyxl.utils.datetime import CALENDAR_MAC_1904
        wb.epoch = CALENDAR_MAC_1904
    wb.remove(wb.active)
    raw = {}       # sheet index -> {ref: xml}
    builtin = {}   # marker format code -> built-in id
    for index, (name, rows) in enumerate(spec):
        ws = wb.create_sheet(name)
        for r, row in enumerate(rows, start=1):
            for c, cell in enumerate(row):
                ref = '%s%d' % (column_name(c), r)
                if cell is None:
                    continue
                if isinstance(cell, dict) and 'date' in cell:
                    ws[ref] = parse_date(cell['date'])
                    fmt = cell['format']
                    if fmt.startswith('builtin:'):
                        marker = 'yyyy"M%s"' % fmt[8:]
                        builtin[marker] = fmt[8:]
                        fmt = marker
                    ws[ref].number_format = fmt
                elif isinstance(cell, dict):
                    # a placeholder kept in place by openpyxl, swapped for raw XML below
                    ws[ref] = 0
                    raw.setdefault(index, {})[ref] = cell
                else:
                    ws[ref] = cell
    wb.save(path)

    with zipfile.ZipFile(path) as z:
        parts = {n: z.read(n) for n in z.namelist()}
    # This openpyxl writes every text inline: add the shared string table Excel would write.
    strings = '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"></sst>'
    types = parts['[Content_Types].xml'].decode().replace('</Types>', '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>')
    parts['[Content_Types].xml'] = types.encode()
    rels = parts['xl/_rels/workbook.xml.rels'].decode().replace('</Relationships>', '<Relationship Id="rIdShared" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
    parts['xl/_rels/workbook.xml.rels'] = rels.encode()
    for index, cells in raw.items():
        name = 'xl/worksheets/sheet%d.xml' % (index + 1)
        xml = parts[name].decode()
        for ref, cell in cells.items():
            if 'inline' in cell:
                new = '<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, escape(cell['inline']))
            elif 'shared' in cell:
                count = strings.count('<si>')
                strings = strings.replace('</sst>', '<si><t>%s</t></si></sst>' % escape(cell['shared']))
                new = '<c r="%s" t="s"><v>%d</v></c>' % (ref, count)
            elif 'rich' in cell:
                runs = ''.join('<r><rPr><b/></rPr><t xml:space="preserve">%s</t></r>' % escape(t) for t in cell['rich'])
                count = strings.count('<si>')
                strings = strings.replace('</sst>', '<si>%s<rPh sb="0" eb="1"><t>ピン</t></rPh></si></sst>' % runs)
                new = '<c r="%s" t="s"><v>%d</v></c>' % (ref, count)
            elif 'bool' in cell:
                new = '<c r="%s" t="b"><v>%d</v></c>' % (ref, cell['bool'])
            elif 'cached' in cell:
                new = '<c r="%s" t="str"><f>%s</f><v>%s</v></c>' % (ref, escape(cell['formula']), escape(cell['cached']))
            else:
                new = '<c r="%s"><f>%s</f><v>%s</v></c>' % (ref, escape(cell['formula']), cell['number'])
            xml, n = re.subn(r'<c r="%s"[^>]*>.*?</c>' % ref, new, xml, count=1)
            assert n == 1, ref
        parts[name] = xml.encode()
    parts['xl/sharedStrings.xml'] = strings.encode()
    styles = parts['xl/styles.xml'].decode()
    for marker, number in builtin.items():
        m = re.search(r'<numFmt numFmtId="(\d+)" formatCode="%s"/>' % re.escape(escape(marker).replace('"', '&quot;')), styles)
        assert m, marker
        styles = styles.replace(m.group(0), '')
        styles = styles.replace('numFmtId="%s"' % m.group(1), 'numFmtId="%s"' % number)
    parts['xl/styles.xml'] = styles.encode()
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        for n, data in parts.items():
            z.writestr(n, data)


def write_xls():
    import xlwt
    wb = xlwt.Workbook(encoding='utf-8')
    for name, rows in spec:
        ws = wb.add_sheet(name)
        for r, row in enumerate(rows):
            for c, cell in enumerate(row):
                if cell is None:
                    continue
                if isinstance(cell, dict):
                    style = xlwt.easyxf(num_format_str=cell['format'])
                    ws.write(r, c, parse_date(cell['date']), style)
                else:
                    ws.write(r, c, cell)
    wb.save(path)


write_xlsx() if kind == 'xlsx' else write_xls()
