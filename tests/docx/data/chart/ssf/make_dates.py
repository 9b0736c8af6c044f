#!/usr/bin/env python3
"""Writes serial_dates.tsv: spreadsheet serial days (1900 system, and 1904
with the flag) as dates by python's datetime, with the 1900 system's day 60
(the 29th of February 1900 that the calendar lacks), and the weekday for
serials past it. The chart date tests compare with it. With --check it
compares instead and exits 1 on a difference."""
import datetime
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SERIALS = [1, 2, 31, 59, 60, 61, 62, 366, 1000, 25569, 36526, 39448, 45292, 45351, 50000, 2958465]
SERIALS_1904 = [0, 1, 59, 365, 1000, 43830]


def row(serial, date1904):
    if date1904:
        d = datetime.date(1904, 1, 1) + datetime.timedelta(days=serial)
        return '%d\t1\t%s\t%s' % (serial, d.isoformat(), d.strftime('%A'))
    if serial == 60:
        return '60\t0\t1900-02-29\t-'
    if serial < 60:
        # Before the missing day the weekdays of the 1900 system are not the
        # calendar's; only the dates are compared.
        d = datetime.date(1899, 12, 31) + datetime.timedelta(days=serial)
        return '%d\t0\t%s\t-' % (serial, d.isoformat())
    d = datetime.date(1899, 12, 30) + datetime.timedelta(days=serial)
    return '%d\t0\t%s\t%s' % (serial, d.isoformat(), d.strftime('%A'))


def main():
    text = ''.join(row(s, False) + '\n' for s in SERIALS) + ''.join(row(s, True) + '\n' for s in SERIALS_1904)
    target = os.path.join(HERE, 'serial_dates.tsv')
    if '--check' in sys.argv[1:]:
        if open(target).read() != text:
            print('FAIL: datetime now gives\n' + text)
            return 1
        print('ok')
        return 0
    with open(target, 'w') as f:
        f.write(text)
    return 0


sys.exit(main())
