#!/usr/bin/env python3
"""Regenerates the chart fixtures: one flat ODT per chart (written here),
which LibreOffice turns into a Word file, and the words of LibreOffice's own
PDF of that Word file (lo_words.json), what check_charts.py compares our
PDF with. LibreOffice writes no doughnut series and no date categories from
a flat ODT, so those two are its pie and column files with the chart part
changed here (PATCHES). Needs soffice and pdftotext. Run from anywhere,
with the names to remake (default: all):
    python3 make_fixtures.py [NAME...]"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))

HEAD = '''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:chart="urn:oasis:names:tc:opendocument:xmlns:chart:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:body>
  <office:text>
   <text:p>Chart</text:p>
   <text:p><draw:frame draw:name="Chart1" text:anchor-type="as-char" svg:width="14cm" svg:height="8cm">
    <draw:object>
     <office:document office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.chart">
'''

TAIL = '''     </office:document>
    </draw:object>
   </draw:frame></text:p>
  </office:text>
 </office:body>
</office:document>
'''

# name: (chart class, plot-area properties, title, category kind, categories,
#        series [(name, values)]); None is an empty cell.
CHARTS = {
    'columns': ('bar', '', 'Regional sales', 'string', ['Q1', 'Q2', 'Q3'],
                [('North', [12, 30, 21]), ('South', [8, 16, 24])]),
    'stacked': ('bar', 'chart:stacked="true"', 'Stacked sales', 'string', ['Q1', 'Q2', 'Q3'],
                [('North', [12, 30, 21]), ('South', [8, 16, 24])]),
    'percent': ('bar', 'chart:percentage="true"', 'Share of sales', 'string', ['Q1', 'Q2', 'Q3'],
                [('North', [12, 30, 21]), ('South', [8, 16, 24])]),
    'bars': ('bar', 'chart:vertical="true"', 'Sales by region', 'string', ['East', 'West', 'Central'],
             [('Spring', [5, 9, 7]), ('Autumn', [6, 4, 8])]),
    'line': ('line', '', 'Visitors per day', 'string', ['Mon', 'Tue', 'Wed', 'Thu'],
             [('Visitors', [5, None, 9, 7]), ('Members', [3, 4, 5, 6])]),
    'area': ('area', '', 'Monthly rainfall', 'string', ['Jan', 'Feb', 'Mar'],
             [('Rain', [40, 55, 30]), ('Snow', [20, 10, 5])]),
    'scatter': ('scatter', '', 'Height and weight', 'float', [150, 160, 170, 180],
                [('Weight', [50, 58, 66, 75])]),
    'pie': ('circle', '', 'Market share', 'string', ['Alpha', 'Beta', 'Gamma'], [('Share', [50, 30, 20])]),
    'doughnut': ('circle', '', 'Household budget', 'string', ['Rent', 'Food', 'Travel'], [('Budget', [45, 35, 20])]),
    'dates': ('bar', '', 'Daily orders', 'string', ['d1', 'd2', 'd3'], [('Orders', [14, 19, 11])]),
}

DATE_CATS = ('<c:cat><c:numRef><c:f>Sheet1!$A$2:$A$4</c:f><c:numCache><c:formatCode>d\\-mmm\\-yy</c:formatCode>'
             '<c:ptCount val="3"/><c:pt idx="0"><c:v>45292</c:v></c:pt><c:pt idx="1"><c:v>45293</c:v></c:pt>'
             '<c:pt idx="2"><c:v>45294</c:v></c:pt></c:numCache></c:numRef></c:cat>')

# name: what changes in the chart part LibreOffice wrote.
PATCHES = {
    'doughnut': lambda x: x.replace('<c:pieChart>', '<c:doughnutChart>').replace(
        '</c:pieChart>', '<c:holeSize val="50"/></c:doughnutChart>'),
    'dates': lambda x: re.sub(r'<c:cat>.*?</c:cat>', DATE_CATS, x, flags=re.S),
}


def patch(path, change):
    with zipfile.ZipFile(path) as z:
        entries = [(i, z.read(i.filename)) for i in z.infolist()]
    with zipfile.ZipFile(path, 'w') as z:
        for info, data in entries:
            if info.filename.startswith('word/charts/chart') and info.filename.endswith('.xml'):
                data = change(data.decode('utf-8')).encode('utf-8')
            z.writestr(info, data)


def col(i):
    return chr(ord('A') + i)


def cell(kind, v):
    if v is None:
        return '<table:table-cell/>'
    if kind == 'string':
        return '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % v
    if kind == 'date':
        return ('<table:table-cell office:value-type="date" office:date-value="%s"><text:p>%s</text:p>'
                '</table:table-cell>' % (v, v))
    return '<table:table-cell office:value-type="float" office:value="%s"><text:p>%s</text:p></table:table-cell>' % (v, v)


def fodt(cls, props, title, cat_kind, cats, series):
    n = len(cats)
    last = n + 1
    s = HEAD
    s += '      <office:automatic-styles><style:style style:name="pa" style:family="chart">'
    s += '<style:chart-properties %s/></style:style></office:automatic-styles>\n' % props
    s += '      <office:body><office:chart>\n'
    s += '       <chart:chart chart:class="chart:%s" svg:width="14cm" svg:height="8cm">\n' % cls
    s += '        <chart:title><text:p>%s</text:p></chart:title>\n' % title
    s += '        <chart:legend chart:legend-position="end"/>\n'
    s += ('        <chart:plot-area chart:style-name="pa" table:cell-range-address="local-table.$A$1:.$%s$%d" '
          'chart:data-source-has-labels="both">\n' % (col(len(series)), last))
    s += ('         <chart:axis chart:dimension="x" chart:name="primary-x"><chart:categories '
          'table:cell-range-address="local-table.$A$2:.$A$%d"/></chart:axis>\n' % last)
    s += '         <chart:axis chart:dimension="y" chart:name="primary-y"><chart:grid chart:class="major"/></chart:axis>\n'
    for i in range(len(series)):
        c = col(i + 1)
        s += ('         <chart:series chart:values-cell-range-address="local-table.$%s$2:.$%s$%d" '
              'chart:label-cell-address="local-table.$%s$1" chart:class="chart:%s">' % (c, c, last, c, cls))
        if cls == 'scatter':
            s += '<chart:domain table:cell-range-address="local-table.$A$2:.$A$%d"/>' % last
        s += '</chart:series>\n'
    s += '        </chart:plot-area>\n'
    s += '        <table:table table:name="local-table">\n'
    s += '         <table:table-header-columns><table:table-column/></table:table-header-columns>\n'
    s += '         <table:table-columns><table:table-column table:number-columns-repeated="%d"/></table:table-columns>\n' % len(series)
    s += '         <table:table-header-rows><table:table-row><table:table-cell><text:p/></table:table-cell>'
    for name, _ in series:
        s += cell('string', name)
    s += '</table:table-row></table:table-header-rows>\n         <table:table-rows>\n'
    for k in range(n):
        s += '          <table:table-row>' + cell(cat_kind, cats[k])
        for _, values in series:
            s += cell('float', values[k])
        s += '</table:table-row>\n'
    s += '         </table:table-rows>\n        </table:table>\n       </chart:chart>\n      </office:chart></office:body>\n'
    return s + TAIL


def main():
    out = tempfile.mkdtemp()
    profile = 'file:///tmp/lo-chart-fixtures-%d' % os.getpid()
    names = sys.argv[1:] or list(CHARTS)
    words_path = os.path.join(HERE, 'lo_words.json')
    words = json.load(open(words_path)) if os.path.exists(words_path) else {}
    try:
        for name in names:
            spec = CHARTS[name]
            src = os.path.join(HERE, name + '.fodt')
            with open(src, 'w') as f:
                f.write(fodt(*spec))
            subprocess.run(['soffice', '-env:UserInstallation=' + profile, '--headless', '--convert-to', 'docx',
                            '--outdir', out, src], capture_output=True, check=True, timeout=300)
            shutil.copy(os.path.join(out, name + '.docx'), os.path.join(HERE, name + '.docx'))
            if name in PATCHES:
                patch(os.path.join(HERE, name + '.docx'), PATCHES[name])
            pdf_dir = os.path.join(out, 'pdf')
            subprocess.run(['soffice', '-env:UserInstallation=' + profile, '--headless', '--convert-to', 'pdf',
                            '--outdir', pdf_dir, os.path.join(HERE, name + '.docx')],
                           capture_output=True, check=True, timeout=300)
            words[name] = subprocess.run(['pdftotext', '-raw', os.path.join(pdf_dir, name + '.pdf'), '-'],
                                         capture_output=True, text=True, check=True).stdout.split()
    finally:
        shutil.rmtree(out, ignore_errors=True)
        shutil.rmtree(profile[len('file://'):], ignore_errors=True)
    with open(words_path, 'w') as f:
        json.dump(words, f, indent=1, sort_keys=True)
        f.write('\n')


if __name__ == '__main__':
    main()
