"""A stand-in for the Brivel app's control channel, for the command-line
tests: it listens on 127.0.0.1 at a port the system picks, records every
request line it reads, and answers each with the next reply of its script
(a reply is a JSON value sent as one line, or None to close the connection
without answering)."""

import json
import socket
import socketserver
import threading


class FakeApp:
    def __init__(self, replies):
        self.replies = list(replies)
        self.lines = []
        self.lock = threading.Lock()
        app = self

        class Handler(socketserver.StreamRequestHandler):
            def handle(self):
                for line in self.rfile:
                    with app.lock:
                        app.lines.append(line.decode("utf-8"))
                        reply = app.replies.pop(0) if app.replies else {"error": "no more replies"}
                    if reply is None:
                        return
                    self.wfile.write(json.dumps(reply, separators=(",", ":")).encode("utf-8") + b"\n")
                    self.wfile.flush()

        class Server(socketserver.ThreadingTCPServer):
            daemon_threads = True
            allow_reuse_address = True

        self.server = Server(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()

    def seen(self):
        with self.lock:
            return list(self.lines)


def closed_port():
    """A port on 127.0.0.1 that was just bound and closed: nothing listens."""
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port
