#!/usr/bin/env python3
"""Start-up and memory of the whole program under a virtual display, beside a native reference.

For each configuration the program is started several times from exec, each time with a fresh
data directory: start-up is the time to the page's first paint as the program reports it when
MAROVENT_STARTUP_TRACE is set: its first contentful paint when the page paints text or images,
else the first frame after the page loaded (the output says which); its window mapping and page
load are shown too,
memory the PSS of all its processes (UI, WebKit web and network processes) once it has
settled. The reference, Debian's sqlitebrowser opening an empty database, is started the same
way; its "paint" is its first window being mapped. Medians are printed.

usage: startup_memory.py <build-dir> [runs]
"""
import os
import signal
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import threading
import time

SETTLE_SECONDS = 3.0
GIVE_UP_SECONDS = 60.0
# Each tuning of the shell, left out one at a time to show what it saves.
TUNINGS = [
    ("software-compositing-off", "hardware acceleration policy NEVER under a software renderer"),
    ("document-viewer-cache", "cache model DOCUMENT_VIEWER"),
    ("ephemeral-data", "ephemeral website data (nothing of the page on disk)"),
    ("no-webgl-media", "WebGL, Web Audio and media off"),
]


def now_ms():
    return time.time() * 1000.0


def descendants(root):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
            ppid = int(stat[stat.rindex(")") + 2 :].split()[1])
        except (OSError, ValueError):
            continue
        children.setdefault(ppid, []).append(int(entry))
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def pss_kb(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def process_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def stop_tree(pids):
    for sig in (signal.SIGTERM, signal.SIGKILL):
        for pid in pids:
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass
        time.sleep(0.3)


class Run:
    """One start of a program with the first-map probe watching the display."""

    def __init__(self, first_map, argv, env, milestones):
        self.probe = subprocess.Popen([first_map], stdout=subprocess.PIPE, text=True)
        if self.probe.stdout.readline().strip() != "ready":
            raise RuntimeError("first_map did not start")
        self.seen = {}
        self.wanted = set(milestones)
        self.done = threading.Event()
        if not self.wanted:
            self.done.set()
        self.start = now_ms()
        self.process = subprocess.Popen(
            argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE, text=True)
        threading.Thread(target=self._read_milestones, daemon=True).start()

    def _read_milestones(self):
        for line in self.process.stderr:
            parts = line.split()
            if len(parts) == 3 and parts[0] == "marovent-startup":
                self.seen[parts[1]] = float(parts[2]) - self.start
                if self.wanted <= self.seen.keys():
                    self.done.set()

    def measure(self):
        mapped = float(self.probe.stdout.readline()) - self.start
        self.probe.wait()
        if not self.done.wait(GIVE_UP_SECONDS):
            raise RuntimeError(f"no start-up milestones from {self.process.args[0]}")
        time.sleep(SETTLE_SECONDS)
        pids = descendants(self.process.pid)
        by_process = {}
        for pid in pids:
            name = process_name(pid)
            by_process[name] = by_process.get(name, 0) + pss_kb(pid)
        stop_tree(pids)
        self.process.wait()
        return {"mapped": mapped, **self.seen, "pss": sum(by_process.values()), "parts": by_process}


def fresh_env(base_env, home):
    env = dict(base_env)
    for var, sub in (("XDG_DATA_HOME", "data"), ("XDG_CONFIG_HOME", "config"),
                     ("XDG_CACHE_HOME", "cache")):
        env[var] = os.path.join(home, sub)
        os.makedirs(env[var], exist_ok=True)
    env["HOME"] = home
    env["NO_AT_BRIDGE"] = "1"
    return env


def median_of(runs, key):
    values = [r[key] for r in runs if key in r]
    return statistics.median(values) if values else float("nan")


def measure(first_map, argv, extra_env, milestones, runs):
    results = []
    for _ in range(runs):
        with tempfile.TemporaryDirectory(prefix="marovent-bench-") as home:
            env = fresh_env({**os.environ, **extra_env}, home)
            args = [a.replace("{home}", home) for a in argv]
            if "{db}" in " ".join(argv):
                db = os.path.join(home, "empty.db")
                sqlite3.connect(db).execute("PRAGMA user_version = 0").connection.close()
                args = [a.replace("{db}", db) for a in args]
            results.append(Run(first_map, args, env, milestones).measure())
    return results


def parts_text(runs):
    names = sorted({n for r in runs for n in r["parts"]}, key=lambda n: (n != "marovent", n))
    shares = []
    for name in names:
        value = statistics.median([r["parts"].get(name, 0) for r in runs]) / 1024
        shares.append(f"{name} {value:.0f}")
    return ", ".join(shares)


def load_note():
    with open("/proc/loadavg") as f:
        load = f.read().split()[0]
    return f"(machine load average {load} on {os.cpu_count()} processors: times scale with it)"


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    program = os.path.abspath(os.path.join(build, "marovent"))
    first_map = os.path.abspath(os.path.join(build, "bench", "bench_first_map"))
    trace = {"MAROVENT_STARTUP_TRACE": "1"}
    milestones = ["load-finished", "first-frame"]

    print(f"Start-up (exec to first paint) and memory (PSS of all processes), median of {runs} runs")
    ours = measure(first_map, [program], trace, milestones, runs)
    paint = "first-contentful-paint"
    if not all(paint in r for r in ours):
        paint = "first-frame"
    reference = measure(first_map, ["sqlitebrowser", "{db}"], {}, [], runs)

    print()
    print(f"{'':44}{'start-up':>10}{'memory':>10}")
    print(f"{'marovent (' + paint + ')':44}{median_of(ours, paint):>7.0f} ms"
          f"{median_of(ours, 'pss') / 1024:>7.0f} MB")
    print(f"{'  its window mapped':44}{median_of(ours, 'mapped'):>7.0f} ms")
    print(f"{'  its page loaded':44}{median_of(ours, 'load-finished'):>7.0f} ms")
    print(f"{'  memory by process (MB)':44}{parts_text(ours)}")
    print(f"{'sqlitebrowser, empty database (window mapped)':44}"
          f"{median_of(reference, 'mapped'):>7.0f} ms{median_of(reference, 'pss') / 1024:>7.0f} MB")

    print(load_note())
    print()
    print("What each tuning saves (the program with that one tuning left out, minus tuned):")
    base_paint, base_pss = median_of(ours, paint), median_of(ours, "pss")
    for name, description in TUNINGS:
        untuned = measure(first_map, [program], {**trace, "MAROVENT_BENCH_UNTUNED": name},
                          milestones, runs)
        slower = median_of(untuned, paint) - base_paint
        pss = (median_of(untuned, "pss") - base_pss) / 1024
        print(f"  {description:62}{slower:>+7.0f} ms{pss:>+7.0f} MB")
    everything = ",".join(n for n, _ in TUNINGS)
    untuned = measure(first_map, [program], {**trace, "MAROVENT_BENCH_UNTUNED": everything},
                      milestones, runs)
    print(f"  {'all of them (WebKit defaults)':62}"
          f"{median_of(untuned, paint) - base_paint:>+7.0f} ms"
          f"{(median_of(untuned, 'pss') - base_pss) / 1024:>+7.0f} MB")


if __name__ == "__main__":
    main()
