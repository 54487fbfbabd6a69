"""What the Prometheus tests share: free loopback ports, waiting, starting and stopping the real
programs, and asking their HTTP APIs."""
import json
import os
import signal
import socket
import subprocess
import time
import urllib.parse
import urllib.error
import urllib.request


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_until(check, seconds, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            if check():
                return
        except (OSError, AssertionError):  # not listening yet, or not ready
            pass
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


def get(port, path, data=None):
    request = urllib.request.Request("http://127.0.0.1:%d%s" % (port, path), data=data)
    try:
        with urllib.request.urlopen(request, timeout=30) as answer:
            return answer.read().decode()
    except urllib.error.HTTPError as e:
        raise AssertionError("%s: %d %s" % (path, e.code, e.read().decode())) from None


def query(port, expr, at=None):
    """An instant query of Prometheus' (or VictoriaMetrics') API: the result list."""
    args = {"query": expr}
    if at is not None:
        args["time"] = str(at)
    answer = json.loads(get(port, "/api/v1/query?" + urllib.parse.urlencode(args)))
    assert answer["status"] == "success", answer
    return answer["data"]["result"]


class Programs:
    """Every program a test starts, stopped by the test when it ends, whatever happens."""

    def __init__(self):
        self.started = []

    def start(self, args, **options):
        process = subprocess.Popen(args, start_new_session=True, **options)
        self.started.append(process)
        return process

    def stop(self, process, sig=signal.SIGTERM):
        if process.poll() is None:
            process.send_signal(sig)
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()

    def stop_all(self):
        for process in reversed(self.started):
            self.stop(process)


def start_prometheus(programs, prometheus, work, config, port, extra=()):
    path = os.path.join(work, "prometheus.yml")
    with open(path, "w") as f:
        f.write(config)
    process = programs.start(
        [prometheus, "--config.file=" + path, "--storage.tsdb.path=" + os.path.join(work, "data"),
         "--web.listen-address=127.0.0.1:%d" % port, *extra],
        stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, "prometheus.err"), "w"))
    wait_until(lambda: get(port, "/-/ready") is not None, 60, "Prometheus to be ready")
    return process
