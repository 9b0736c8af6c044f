#!/usr/bin/env python3
"""Printing chosen pages to PDF, and reading aloud, through `brivel-cli run`.

1. The sample document's pages 1-2, two copies, not collated, printed to
   "o": the result names o.pdf with 4 pages, 2 chosen, 2 copies; "pages"
   "3" fails with the page count; a named pipe at the path is refused and
   stays a pipe.
2. With BRIVEL_SPEECH=off, reading aloud, moving to the next sentence and
   setting the speed 1.2 answer "playing" at index 1 with the rate widened
   from single precision and the sample's second sentence.
With --peers: qpdf --check passes on o.pdf, pdfinfo counts 4 pages, and
pdftotext reads pages 1 and 2 alike and pages 3 and 4 alike (each page
printed twice in place); exit 77 when a peer is missing.
Usage: check_print.py BRIVEL_CLI [--peers]"""
import json
import os
import shutil
import stat
import subprocess
import sys
import tempfile

CLI = os.path.abspath(sys.argv[1])
PEERS = '--peers' in sys.argv[2:]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def run_cli(args, cwd, env=None):
    return subprocess.run([CLI, 'run', '--template', 'sample'] + args + ['--print'], cwd=cwd,
                          capture_output=True, text=True, env=env)


def result_of(out, command_id):
    """The result `--print` shows for the last call of `command_id`, as text."""
    found = None
    for line in out.splitlines():
        if line.startswith(command_id + ': {'):
            found = line[len(command_id) + 2:]
    return found


def main():
    if PEERS:
        for tool in ('qpdf', 'pdfinfo', 'pdftotext'):
            if not shutil.which(tool):
                print(tool + ' is not installed; skipping the peer checks')
                sys.exit(77)
    with tempfile.TemporaryDirectory() as tmp:
        done = run_cli(['--cmd', 'file.printPdf={"path":"o","pages":"1-2","copies":2,"collate":false}'], tmp)
        check(done.returncode == 0, 'printing failed: ' + done.stderr)
        shown = result_of(done.stdout, 'file.printPdf')
        result = json.loads(shown) if shown else None
        check(result is not None, 'no print result in: ' + done.stdout)
        if result:
            check(result.get('path') == 'o.pdf' and result.get('pages') == 4 and result.get('chosen') == 2
                  and result.get('copies') == 2 and result.get('bytes', 0) > 1000, 'print result: ' + str(result))
        pdf = os.path.join(tmp, 'o.pdf')
        check(os.path.isfile(pdf), 'o.pdf was not written')

        bad = run_cli(['--cmd', 'file.printPdf={"path":"p","pages":"3"}'], tmp)
        check("bad parameters: page 3 doesn't exist; the document has 2 pages" in bad.stderr + bad.stdout,
              'pages 3: ' + bad.stderr + bad.stdout)
        check(not os.path.exists(os.path.join(tmp, 'p.pdf')), 'a refused print wrote p.pdf')

        fifo = os.path.join(tmp, 'pipe.pdf')
        os.mkfifo(fifo)
        piped = run_cli(['--cmd', 'file.printPdf={"path":"pipe.pdf"}'], tmp)
        check('pipe.pdf: the target is not a regular file' in piped.stderr + piped.stdout,
              'pipe: ' + piped.stderr + piped.stdout)
        check(stat.S_ISFIFO(os.stat(fifo).st_mode), 'the pipe is no longer a pipe')

        env = dict(os.environ, BRIVEL_SPEECH='off')
        spoken = run_cli(['--cmd', 'review.readAloud', '--cmd', 'readAloud.next', '--cmd',
                          'readAloud.speed={"value":1.2}', '--cmd', 'readAloud.status'], tmp, env)
        check(spoken.returncode == 0, 'read aloud failed: ' + spoken.stderr)
        status = result_of(spoken.stdout, 'readAloud.status')
        check(status, 'no status in: ' + spoken.stdout)
        if status:
            check('"rate":1.2000000476837158' in status, 'rate: ' + status)
            value = json.loads(status)
            check(value['state'] == 'playing' and value['index'] == 1 and value['current'] is not None
                  and value['current']['text'] == 'How a small community of makers shares space, tools and time',
                  'status: ' + status)

        if PEERS and os.path.isfile(pdf):
            qpdf = subprocess.run(['qpdf', '--check', pdf], capture_output=True, text=True)
            check(qpdf.returncode == 0, 'qpdf --check: ' + qpdf.stdout + qpdf.stderr)
            info = subprocess.run(['pdfinfo', pdf], capture_output=True, text=True).stdout
            pages = [line.split()[-1] for line in info.splitlines() if line.startswith('Pages:')]
            check(pages == ['4'], 'pdfinfo pages: ' + str(pages))
            texts = []
            for n in range(1, 5):
                texts.append(subprocess.run(['pdftotext', '-f', str(n), '-l', str(n), pdf, '-'],
                                            capture_output=True, text=True).stdout)
            check(texts[0] == texts[1] and texts[2] == texts[3], 'copies in place differ')
            check(texts[0] != texts[2], 'pages 1 and 2 of the document read alike')
    if failures:
        print('\n'.join(failures))
        sys.exit(1)


main()
