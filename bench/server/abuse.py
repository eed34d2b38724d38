#!/usr/bin/env python3
"""keno-server under hostile clients and a locked database, with the figures the server must hold.

    bench/server/abuse.py [--server-bin PATH] [--slow N] [--lock-seconds S]

1. N slow connections from 127.0.0.1 (one byte every 10 s): latency of other clients' GETs from
   127.0.0.2, p50/p99 (goal: p99 < 50 ms).
2. One connection sending an endless chunk extension, then an endless trailer, as fast as it can:
   peak resident memory of the server above idle (goal: <= 64 MB).
3. The SQLite write lock held for S seconds (default 60) by another process: /healthz and profile
   reads keep answering (goal: within 100 ms), saves answer 503 within the storage budget, and
   SIGTERM with a save in flight ends the server within the drain time + 1 s.

Builds nothing: point it at a built keno-server (default build/release/apps/keno-server). Runs in a
temporary directory that is removed at the end.
"""
import argparse
import os
import resource
import signal
import socket
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
AUTH = "Authorization: Device " + "Q" * 43 + "\r\n"


def start(server_bin, db, extra=()):
    proc = subprocess.Popen([server_bin, "--listen", "127.0.0.1:0", "--db", "sqlite:" + db,
                             "--log-level", "error", *extra],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = proc.stdout.readline()
    return proc, int(line.rsplit(":", 1)[1])


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def request(port, text, source="127.0.0.2", timeout=10.0):
    """Seconds taken and the status of one request on a connection of its own."""
    started = time.perf_counter()
    with socket.create_connection(("127.0.0.1", port), timeout=timeout, source_address=(source, 0)) as s:
        s.sendall(text.encode())
        reply = b""
        while b"\r\n" not in reply:
            chunk = s.recv(4096)
            if not chunk:
                break
            reply += chunk
    status = int(reply[9:12]) if len(reply) >= 12 else 0
    return time.perf_counter() - started, status


def get(target, headers=""):
    return f"GET {target} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n{headers}\r\n"


def put(target, body, headers=AUTH):
    return (f"PUT {target} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n{headers}"
            f"Content-Type: application/json\r\nContent-Length: {len(body)}\r\n\r\n{body}")


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100.0 * (len(values) - 1))))] * 1000.0


def slow_clients(server_bin, tmp, count):
    proc, port = start(server_bin, os.path.join(tmp, "slow.db"), ["--max-connections", str(count + 2000)])
    sockets = []
    try:
        for _ in range(count):
            s = socket.socket()
            s.setblocking(False)
            s.connect_ex(("127.0.0.1", port))
            sockets.append(s)
        time.sleep(1.0)
        done = threading.Event()

        def trickle():
            while not done.is_set():
                for x in sockets:
                    try:
                        x.send(b"G")
                    except OSError:
                        pass
                done.wait(10)

        trickler = threading.Thread(target=trickle)
        trickler.start()
        times = [request(port, get("/games/Velmora%20Keno/versions/142/?platform=android"))[0]
                 for _ in range(2000)]
        done.set()
        trickler.join()
        held = sum(1 for x in sockets if _alive(x))
        print(f"slow clients: {count} trickling connections from 127.0.0.1; "
              f"{held} still connected; GET from 127.0.0.2 p50 {percentile(times, 50):.2f} ms, p99 {percentile(times, 99):.2f} ms")
    finally:
        for s in sockets:
            s.close()
        proc.terminate()
        proc.wait()


def _alive(s):
    try:
        s.getpeername()
        return True
    except OSError:
        return False


def memory_abuse(server_bin, tmp):
    proc, port = start(server_bin, os.path.join(tmp, "rss.db"))
    try:
        time.sleep(0.5)
        idle = rss_mb(proc.pid)
        peak = idle
        head = ("PUT /games/Velmora%20Keno/users/dev-1/ HTTP/1.1\r\nHost: x\r\n" + AUTH +
                "Transfer-Encoding: chunked\r\n\r\n")
        for tail in (b"1;" + b"e" * 65536, b"0\r\nX-Trailer: " + b"t" * 65536):
            s = socket.create_connection(("127.0.0.1", port))
            s.sendall(head.encode())
            s.settimeout(0.05)
            end = time.time() + 5
            sent = 0
            try:
                while time.time() < end:
                    sent += s.send(tail if sent == 0 else b"e" * 65536)
                    peak = max(peak, rss_mb(proc.pid))
            except OSError:
                pass
            s.close()
            peak = max(peak, rss_mb(proc.pid))
        print(f"memory: idle {idle:.1f} MB, peak under one abusive connection {peak:.1f} MB "
              f"({peak - idle:.1f} MB above idle)")
    finally:
        proc.terminate()
        proc.wait()


def locked_database(server_bin, tmp, seconds):
    db = os.path.join(tmp, "lock.db")
    proc, port = start(server_bin, db)
    try:
        _, status = request(port, put("/games/Velmora%20Keno/users/dev-1/", '{"plays":1}'))
        assert status == 200, status
        locker = sqlite3.connect(db, isolation_level=None, timeout=0)
        locker.execute("BEGIN IMMEDIATE")
        reads, health, saves = [], [], []
        statuses = set()
        end = time.time() + seconds
        while time.time() < end:
            t, st = request(port, get("/healthz"))
            health.append(t)
            statuses.add(("healthz", st))
            t, st = request(port, get("/games/Velmora%20Keno/users/dev-1/", AUTH))
            reads.append(t)
            statuses.add(("read", st))
            if len(saves) < 10:
                t, st = request(port, put("/games/Velmora%20Keno/users/dev-1/", '{"plays":2}'))
                saves.append(t)
                statuses.add(("save", st))
            time.sleep(0.05)
        print(f"lock held {seconds} s: /healthz max {max(health) * 1000:.1f} ms, reads max {max(reads) * 1000:.1f} ms, "
              f"saves answered in {min(saves):.2f}-{max(saves):.2f} s; statuses {sorted(statuses)}")
        # A save in flight, then SIGTERM.
        stuck = socket.create_connection(("127.0.0.1", port))
        stuck.sendall(put("/games/Velmora%20Keno/users/dev-1/", '{"plays":3}').encode())
        time.sleep(0.2)
        started = time.perf_counter()
        proc.send_signal(signal.SIGTERM)
        proc.wait()
        print(f"SIGTERM with a save waiting on the lock: exited after {time.perf_counter() - started:.2f} s "
              f"(status {proc.returncode})")
        stuck.close()
        locker.execute("ROLLBACK")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server-bin", default=os.path.join(ROOT, "build/release/apps/keno-server"))
    parser.add_argument("--slow", type=int, default=10000)
    parser.add_argument("--lock-seconds", type=int, default=60)
    args = parser.parse_args()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    print(f"cores: {os.cpu_count()}")
    with tempfile.TemporaryDirectory() as tmp:
        slow_clients(args.server_bin, tmp, args.slow)
        memory_abuse(args.server_bin, tmp)
        locked_database(args.server_bin, tmp, args.lock_seconds)


if __name__ == "__main__":
    sys.exit(main())
