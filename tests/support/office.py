"""A headless LibreOffice for the checks that drive it through UNO (Debian's
python3-uno).

One office per check program, with a profile of its own in a temporary
folder, listening on a pipe of its own. Starting it waits for the office to
answer or to end, never for a fixed time: the only limit is a guard against
an office that hangs, and it grows with the machine's load (a first start
lays out a whole profile, which on a shared, busy machine takes minutes).
An office that ends or hangs before it answers is started once more with a
fresh profile; when that fails too, `OfficeFailed` says so: the peer failed,
which tells nothing about our files, and a check reports it as the peer's
failure (a skip with that message), never as ours and never as a pass.

    import office
    with office.Office() as lo:        # raises office.OfficeFailed
        doc = lo.load("/path/file.docx")
        ...
        doc.close(True)

The caller imports uno first (its absence is a missing peer, not a failure).
"""
import os
import shutil
import subprocess
import tempfile
import time
import uuid

# What a start may take on an idle machine, in seconds; the guard is this
# times the load per core when that is above 1, measured again as it waits.
START_SECONDS = 120
# What ending may take on an idle machine, in seconds, scaled the same way.
END_SECONDS = 60
# Exit status of a check program whose office failed (a peer failure).
PEER_FAILED = 3


class OfficeFailed(Exception):
    """LibreOffice itself did not start or stopped answering."""


def load_per_core():
    try:
        return os.getloadavg()[0] / (os.cpu_count() or 1)
    except OSError:
        return 1.0


def patience(seconds):
    """`seconds` on an idle machine, in proportion to the load on a busy one."""
    return seconds * max(1.0, load_per_core())


def _attempt(soffice):
    import uno
    from com.sun.star.connection import NoConnectException

    # The profile and what the office says on its error output, in one folder.
    folder = tempfile.mkdtemp(prefix="brivel-lo-")
    pipe = "brivel_lo_%d_%s" % (os.getpid(), uuid.uuid4().hex[:12])
    with open(os.path.join(folder, "stderr"), "wb") as errors:
        process = subprocess.Popen(
            [soffice, "--headless", "--invisible", "--norestore", "--nologo", "--nodefault",
             "-env:UserInstallation=file://" + os.path.join(folder, "profile"), "--accept=pipe,name=%s;urp;" % pipe],
            stdout=subprocess.DEVNULL, stderr=errors)
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    began = time.monotonic()
    while True:
        try:
            context = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
            return process, folder, context, None
        except NoConnectException:
            pass
        if process.poll() is not None:
            with open(os.path.join(folder, "stderr"), "rb") as errors:
                error = errors.read().decode("utf-8", "replace").strip()
            why = "it ended with status %d before answering%s" % (process.returncode,
                                                                  (": " + error[-300:]) if error else "")
            break
        waited = time.monotonic() - began
        if waited > patience(START_SECONDS):
            why = "it gave no answer in %d seconds (load %.1f per core)" % (waited, load_per_core())
            break
        time.sleep(0.1)
    _end(process, None)
    shutil.rmtree(folder, ignore_errors=True)
    return None, None, None, why


def _end(process, desktop):
    if desktop is not None:
        try:
            desktop.terminate()
        except Exception:  # the bridge goes away with the office
            pass
    else:
        process.terminate()
    try:
        process.wait(timeout=patience(END_SECONDS))
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class Office:
    """A started office: `context`, `desktop`, `load(path, **properties)`."""

    def __init__(self, attempts=2):
        soffice = shutil.which("soffice")
        if not soffice:
            raise OfficeFailed("LibreOffice (soffice) is not installed")
        reasons = []
        for _ in range(attempts):
            self.process, self.folder, self.context, why = _attempt(soffice)
            if self.context is not None:
                break
            reasons.append(why)
        else:
            raise OfficeFailed("LibreOffice did not start (%s)" % "; then ".join(reasons))
        self.desktop = self.context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop",
                                                                             self.context)

    def load(self, path, **properties):
        import uno
        from com.sun.star.beans import PropertyValue

        values = []
        for name, value in {"Hidden": True, **properties}.items():
            p = PropertyValue()
            p.Name, p.Value = name, value
            values.append(p)
        return self.desktop.loadComponentFromURL(uno.systemPathToFileUrl(os.path.abspath(path)), "_blank", 0,
                                                 tuple(values))

    def close(self):
        if self.process is not None:
            _end(self.process, self.desktop)
            self.process = None
            shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False
