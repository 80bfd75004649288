#!/usr/bin/env python3
"""Start-up and memory of the whole program under a virtual display, beside its floor and a
native reference, all measured in the same run.

Configurations, started in turn from exec (round after round, so that the machine's load falls
on all of them alike), each in a home directory of its own:
  floor      bench_floor_window: one GTK window, one web view with the shell's web settings,
             a one-line page from our own scheme. Nothing of this kind can start faster or
             smaller; every figure is given as a ratio to it.
  usual      the program on the data directory of an earlier run: catalog and demo present,
             20 saved connections. The headline.
  first      the program on an empty data directory: catalog created, demo seeded.
  no bus     the usual start without a session bus.
  empty      the program on the data directory of an earlier run with no saved connection
             added, and the same with 2,000 saved connections: the catalog's two ends.
  reference  Debian's sqlitebrowser opening an empty database (its window mapped).
  bounds     the floor's window showing, instead of its line, the home view as the program
             drew it but without any script, and React drawing one line (startup_pages.py):
             what WebKit and React take before the program's own work, so the budget can be
             read against what is reachable.
A private session bus serves every configuration but "no bus".

Start-up: the programs report their milestones when MAROVENT_STARTUP_TRACE is set (see
src/shell/startup_trace.hpp); the headline is "content-painted", the first frame showing the
saved connections (for the floor: its line). Window mapping is seen on the display.
Memory: PSS of all processes (UI, WebKit web and network processes) 3 s after that paint, by
process and by kind of mapping, counted as if the program ran alone (see tree_memory). Medians
are printed.

usage: startup_memory.py <build-dir> [runs]
  BENCH_TUNINGS=0 leaves out the table of what each web setting saves.
  BENCH_STARTUP=ends runs only the floor and the catalog's two ends, without the memory reading
  (and its settling): the start-up ratios alone, fast enough for many runs.
"""
import os
import re
import shutil
import signal
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import uuid

import startup_pages

SETTLE_SECONDS = 3.0
GIVE_UP_SECONDS = 60.0
APP_ID = "dev.marovent.app"
SAVED_CONNECTIONS = 20
MANY_CONNECTIONS = 2000
PAINT = "content-painted"
# Waited for besides the paint, so that the timeline is complete before memory is read.
SETTLED = [PAINT, "fonts-painted"]
# The usual start's budget, as ratios of the same run's floor (first start: of the usual).
BUDGET_PAINT = 1.05
BUDGET_PSS = 1.10
BUDGET_FIRST = 1.30
# The catalog's two ends, as ratios of the same run's floor.
BUDGET_EMPTY = 1.30
BUDGET_MANY = 1.40
# Each web setting of the shell, left out one at a time to show what it saves.
TUNINGS = [
    ("software-compositing-off", "hardware acceleration policy NEVER under a software renderer"),
    ("shm-frames", "frames in shared memory, not DMA-BUF, under a software renderer"),
    ("document-viewer-cache", "cache model DOCUMENT_VIEWER"),
    ("ephemeral-data", "ephemeral website data (nothing of the page on disk)"),
    ("no-webgl-media", "WebGL, Web Audio and media off"),
    ("late-jit", "JavaScript compiled only once it runs hot"),
    ("whole-heap-collections", "JavaScript collected over the whole heap, every 64 MB"),
]
# Start-up milestones in the order they are expected, with what each means.
TIMELINE = [
    ("process-start", "process start (main entered)"),
    ("gtk-ready", "GTK ready"),
    ("view-created", "web context and view created"),
    ("window-shown", "window shown"),
    ("mapped", "window mapped (seen on the display)"),
    ("web-process-launched", "web process launch asked"),
    ("web-process-exec", "web process started (clock ticks)"),
    ("network-process-exec", "network process started (clock ticks)"),
    ("catalog-open", "catalog open"),
    ("setup-done", "demo ready, set-up done"),
    ("page-requested", "page requested"),
    ("script-requested", "script requested"),
    ("styles-requested", "styles requested"),
    ("font-requested", "first font requested"),
    ("script-run", "script parsed and run"),
    ("load-finished", "page loaded"),
    ("get-connections-asked", "first get_connections asked"),
    ("get-connections-answered", "first get_connections answered"),
    ("first-contentful-paint", "first contentful paint"),
    ("content-painted", "first frame with the connections listed"),
    ("fonts-painted", "first frame with every font in use loaded"),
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


def process_name(pid, root):
    if pid == root:
        return "UI"
    try:
        with open(f"/proc/{pid}/comm") as f:
            name = f.read().strip()
    except OSError:
        return "?"
    return {"WebKitWebProces": "web", "WebKitNetworkPr": "network"}.get(name, name)


TICK_MS = 1000.0 / os.sysconf("SC_CLK_TCK")


def start_ticks(pid):
    """When a process started, in clock ticks since boot."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            stat = f.read()
        return int(stat[stat.rindex(")") + 2 :].split()[19])
    except (OSError, ValueError, IndexError):
        return None


HEADER = re.compile(r"^[0-9a-f]+-[0-9a-f]+ ")
FONT_FILE = re.compile(r"\.(ttf|otf|ttc|pfb|woff2?)$|/fontconfig/", re.IGNORECASE)
# A library listed on its own once its share passes this (kB); the rest are summed.
LIBRARY_SHOWN_KB = 2048


def mapping_kind(path, size_kb):
    if path == "[heap]":
        return "malloc heap ([heap])"
    if path == "[stack]":
        return "stacks"
    if path.startswith("/memfd:") or path.startswith("/dev/shm") or path.startswith("/SYSV"):
        return "shared memory (frames, IPC)"
    if not path or path.startswith("[anon"):
        # JavaScriptCore reserves its heaps as very large anonymous regions up front.
        if size_kb >= 1 << 20:
            return "JS heap (JavaScriptCore's reserved regions)"
        return "other anonymous (malloc arenas, caches)"
    if FONT_FILE.search(path):
        return "fonts"
    if ".so" in os.path.basename(path):
        return "lib " + os.path.basename(path).split(".so")[0]
    if path.startswith("["):
        return "other"
    return "other files"


def mappings_of(pid):
    """The mappings of one process: (kind, sharing key, private kB, shared kB)."""
    found = []
    try:
        with open(f"/proc/{pid}/smaps") as f:
            current = None
            for line in f:
                if HEADER.match(line):
                    fields = line.split(None, 5)
                    start, end = (int(x, 16) for x in fields[0].split("-"))
                    path = fields[5].strip() if len(fields) > 5 else ""
                    path = path.replace(" (deleted)", "")
                    kind = mapping_kind(path, (end - start) // 1024)
                    if kind == "other files" and os.path.basename(path) in PROGRAM_NAMES:
                        kind = "the program's own code"
                    # Pages of a file mapping are shared where the same part of the same file
                    # is mapped; anonymous pages only within their process.
                    key = (fields[3], fields[4], fields[2], end - start) if fields[4] != "0" \
                        else (pid, start)
                    current = [kind, key, 0, 0]
                    found.append(current)
                elif current and line.startswith(("Private_Clean:", "Private_Dirty:")):
                    current[2] += int(line.split()[1])
                elif current and line.startswith(("Shared_Clean:", "Shared_Dirty:")):
                    current[3] += int(line.split()[1])
    except OSError:
        pass
    return found


def tree_memory(pids, names):
    """PSS (kB) by process name and kind, as if the tree ran alone: a shared page is divided
    among the tree's own processes that map it, never with other programs that happen to run
    (the kernel's PSS would fall and rise with whatever else the machine runs)."""
    maps = {pid: mappings_of(pid) for pid in pids}
    sharers = {}
    for pid, found in maps.items():
        for _, key, _, _ in found:
            sharers.setdefault(key, set()).add(pid)
    by_kind = {}
    for pid, found in maps.items():
        kinds = by_kind.setdefault(names[pid], {})
        for kind, key, private, shared in found:
            kinds[kind] = kinds.get(kind, 0) + private + shared / len(sharers[key])
    return by_kind


PROGRAM_NAMES = {"marovent", "bench_floor_window"}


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
                self.seen.setdefault(parts[1], float(parts[2]) - self.start)
                if self.wanted <= self.seen.keys():
                    self.done.set()

    def measure(self, memory=True):
        mapped = float(self.probe.stdout.readline()) - self.start
        self.probe.wait()
        if not self.done.wait(GIVE_UP_SECONDS):
            stop_tree(descendants(self.process.pid))
            raise RuntimeError(f"no start-up milestones from {self.process.args[0]}")
        if memory:
            time.sleep(SETTLE_SECONDS)
        pids = descendants(self.process.pid)
        root_ticks = start_ticks(self.process.pid)
        names = {}
        for pid in pids:
            names[pid] = name = process_name(pid, self.process.pid)
            started = start_ticks(pid)
            if name in ("web", "network") and started is not None and root_ticks is not None:
                self.seen.setdefault(f"{name}-process-exec", (started - root_ticks) * TICK_MS)
        by_kind = tree_memory(pids, names)
        by_process = {name: sum(kinds.values()) for name, kinds in by_kind.items()}
        stop_tree(pids)
        self.process.wait()
        return {"mapped": mapped, **self.seen, "pss": sum(by_process.values()),
                "parts": by_process, "kinds": by_kind}


def fresh_env(base_env, home):
    env = dict(base_env)
    for var, sub in (("XDG_DATA_HOME", "data"), ("XDG_CONFIG_HOME", "config"),
                     ("XDG_CACHE_HOME", "cache")):
        env[var] = os.path.join(home, sub)
        os.makedirs(env[var], exist_ok=True)
    env["HOME"] = home
    env["NO_AT_BRIDGE"] = "1"
    return env


class Config:
    def __init__(self, name, argv, env=None, milestones=(), data=None, bus=True):
        self.name, self.argv, self.env = name, argv, dict(env or {})
        self.milestones, self.data, self.bus = list(milestones), data, bus
        self.runs = []

    def environment(self, home, bus_address):
        """The environment of a start in `home`, its data directory filled in."""
        env = fresh_env({**os.environ, **self.env}, home)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        if self.bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = bus_address
        if self.data:
            shutil.copytree(self.data, env["XDG_DATA_HOME"], dirs_exist_ok=True)
        return env

    def run_once(self, first_map, bus_address, memory=True):
        with tempfile.TemporaryDirectory(prefix="marovent-bench-") as home:
            env = self.environment(home, bus_address)
            args = list(self.argv)
            if "{db}" in args:
                db = os.path.join(home, "empty.db")
                sqlite3.connect(db).execute("PRAGMA user_version = 0").connection.close()
                args = [db if a == "{db}" else a for a in args]
            self.runs.append(Run(first_map, args, env, self.milestones).measure(memory))

    def median(self, key):
        values = [r[key] for r in self.runs if key in r]
        return statistics.median(values) if values else float("nan")

    def median_part(self, process, kind=None):
        if kind is None:
            return statistics.median([r["parts"].get(process, 0) for r in self.runs])
        return statistics.median([r["kinds"].get(process, {}).get(kind, 0) for r in self.runs])


def start_session_bus():
    daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                              stdout=subprocess.PIPE, text=True)
    address = daemon.stdout.readline().strip()
    if not address:
        raise RuntimeError("dbus-daemon did not start")
    return daemon, address


def prepare_seeded_data(first_map, program, bus_address, trace):
    """A data directory as an earlier run leaves it, no saved connection added."""
    saved = tempfile.mkdtemp(prefix="marovent-bench-data-")
    seed = Config("seed", [program], trace, SETTLED)
    with tempfile.TemporaryDirectory(prefix="marovent-bench-") as home:
        env = fresh_env({**os.environ, **trace, "DBUS_SESSION_BUS_ADDRESS": bus_address}, home)
        Run(first_map, seed.argv, env, seed.milestones).measure()
        shutil.copytree(env["XDG_DATA_HOME"], saved, dirs_exist_ok=True)
    return saved


def with_connections(seeded, count):
    """A copy of a seeded data directory with `count` saved connections added."""
    saved = tempfile.mkdtemp(prefix="marovent-bench-data-")
    shutil.copytree(seeded, saved, dirs_exist_ok=True)
    catalog = sqlite3.connect(os.path.join(saved, APP_ID, "marovent.db"))
    stamp = "2026-01-05T09:30:00+00:00"
    engines = [("postgres", 5432), ("mysql", 3306), ("mariadb", 3306), ("sqlite", None)]
    for i in range(count):
        engine, port = engines[i % len(engines)]
        host = f"/srv/data/app{i}.db" if engine == "sqlite" else f"db{i}.internal.example"
        catalog.execute(
            "INSERT INTO connections (id, name, db_type, host, port, username, database, "
            "environment, created_at, updated_at) VALUES (?,?,?,?,?,?,?,?,?,?)",
            (str(uuid.uuid4()), f"Service {i + 1:02d}", engine, host, port,
             None if port is None else "app", None if port is None else f"app{i}",
             ["development", "staging", "production"][i % 3], stamp, stamp))
    catalog.commit()
    catalog.close()
    return saved


def ratio(value, base):
    return value / base if base and base == base else float("nan")


def mb(kb):
    return kb / 1024


def load_note():
    with open("/proc/loadavg") as f:
        load = f.read().split()[0]
    return f"(machine load average {load} on {os.cpu_count()} processors: times scale with it)"


def print_summary(floor, usual, first, no_bus, reference, bounds):
    f_paint, f_pss = floor.median(PAINT), floor.median("pss")
    r_paint, r_pss = reference.median("mapped"), reference.median("pss")
    print(f"{'':40}{'paint':>9}{'×floor':>8}{'×ref':>7}{'mapped':>9}{'PSS':>8}"
          f"{'×floor':>8}{'×ref':>7}")

    def row(label, config, paint_key=PAINT):
        paint, pss = config.median(paint_key), config.median("pss")
        print(f"{label:40}{paint:>6.0f} ms{ratio(paint, f_paint):>7.2f}×"
              f"{ratio(paint, r_paint):>6.2f}×{config.median('mapped'):>6.0f} ms"
              f"{mb(pss):>5.0f} MB{ratio(pss, f_pss):>7.2f}×{ratio(pss, r_pss):>6.2f}×")

    row("floor (bare window, one line)", floor)
    row("usual start (20 connections)", usual)
    row("first start (empty data directory)", first)
    row("usual start without a session bus", no_bus)
    row("sqlitebrowser (window mapped)", reference, "mapped")
    row("bound: home view as a page, no script", bounds.home)
    row("bound: React drawing one line", bounds.react)
    print(f"  first contentful paint: floor {floor.median('first-contentful-paint'):.0f} ms, "
          f"usual {usual.median('first-contentful-paint'):.0f} ms "
          f"({ratio(usual.median('first-contentful-paint'), floor.median('first-contentful-paint')):.2f}×)")
    print(load_note())

    print()
    print("Budget of the usual start (same-run ratios):")
    checks = [
        (f"connections painted ≤ {BUDGET_PAINT:.2f}× the floor's paint",
         ratio(usual.median(PAINT), f_paint), BUDGET_PAINT),
        (f"PSS of all processes ≤ {BUDGET_PSS:.2f}× the floor's",
         ratio(usual.median("pss"), f_pss), BUDGET_PSS),
        (f"first start ≤ {BUDGET_FIRST:.2f}× the usual start",
         ratio(first.median(PAINT), usual.median(PAINT)), BUDGET_FIRST),
    ]
    for label, value, budget in checks:
        verdict = "within" if value <= budget else "OVER"
        print(f"  {label:52}{value:>6.2f}×  budget {budget:.2f}×  {verdict}")


class Bounds:
    """The bounds' configurations: the floor's window showing the static home view and the
    React line."""

    def __init__(self, floor_argv, folder, program, data, bus_address, trace):
        capture = Config("capture", [program], trace, data=data)
        with tempfile.TemporaryDirectory(prefix="marovent-bench-") as home:
            drawn = startup_pages.capture_home(program, capture.environment(home, bus_address))
        home_page = startup_pages.static_home_page(os.path.join(folder, "home"), drawn)
        react_page = startup_pages.react_line_page(os.path.join(folder, "react"))
        self.home = Config("static home", floor_argv + [home_page], trace, [PAINT])
        self.react = Config("react line", floor_argv + [react_page], trace, [PAINT])


def print_catalog_ends(floor, empty, many):
    """Start-up to the painted home view at the catalog's two ends, beside the same run's floor."""
    f_paint = floor.median(PAINT)
    print()
    print("Start-up to the painted home view at the catalog's ends (same-run ratios):")
    for label, config, budget in (
            ("no saved connection", empty, BUDGET_EMPTY),
            (f"{MANY_CONNECTIONS:,} saved connections", many, BUDGET_MANY)):
        paint = config.median(PAINT)
        value = ratio(paint, f_paint)
        verdict = "within" if value <= budget else "OVER"
        print(f"  {label:28}{paint:>6.0f} ms beside the floor's {f_paint:.0f} ms: {value:.2f}×  "
              f"budget {budget:.2f}×  {verdict}; get_connections answered at "
              f"{config.median('get-connections-answered'):.0f} ms")


def print_bounds(floor, usual, bounds):
    """What the budget leaves once WebKit has drawn the home view and React has started, both
    measured in the same runs. No page showing the home view paints before its page without
    script does; memory adds up, since a running program holds both."""
    f_paint, f_pss = floor.median(PAINT), floor.median("pss")
    home_paint = bounds.home.median(PAINT) - f_paint
    react_paint = bounds.react.median(PAINT) - f_paint
    home_pss = bounds.home.median("pss") - f_pss
    react_pss = bounds.react.median("pss") - f_pss
    ui_pss = usual.median_part("UI") - floor.median_part("UI")
    own_pss = usual.median("pss") - f_pss - home_pss - react_pss
    print()
    print("Bounds of the usual start (same runs, each over the floor):")
    print(f"  {'the home view as a page without script (WebKit alone)':60}"
          f"{home_paint:>+6.0f} ms{mb(home_pss):>+7.1f} MB")
    print(f"  {'React loaded, one line drawn':60}{react_paint:>+6.0f} ms{mb(react_pss):>+7.1f} MB")
    print(f"  {'the rest of the usual start (UI process: ' + f'{mb(ui_pss):+.1f} MB)':60}"
          f"{'':>9}{mb(own_pss):>+7.1f} MB")
    paint_bound = ratio(bounds.home.median(PAINT), f_paint)
    pss_bound = ratio(f_pss + home_pss + react_pss, f_pss)
    room = BUDGET_PSS * f_pss - f_pss - home_pss - react_pss
    checks = (("paint: the home view's page without script", paint_bound, BUDGET_PAINT, ""),
              ("PSS: that page and React together", pss_bound, BUDGET_PSS,
               f", {mb(room):.1f} MB left for the rest"))
    for label, bound, budget, note in checks:
        verdict = "out of reach" if bound > budget else "reachable" + note
        print(f"  {label:60}{bound:>6.2f}×  budget {budget:.2f}×  {verdict}")


def print_timeline(columns):
    print()
    print("Start-up timeline (ms from exec, medians):")
    print(f"  {'':44}{''.join(f'{name:>8}' for name, _ in columns)}")
    for key, label in TIMELINE:
        cells = []
        for _, config in columns:
            value = config.median(key)
            cells.append(f"{value:>8.0f}" if value == value else f"{'-':>8}")
        print(f"  {label:44}{''.join(cells)}")


def print_memory(floor, usual):
    print()
    print("PSS 3 s after the paint, by process and kind of mapping (MB, medians):")
    print(f"  {'':52}{'floor':>7}{'usual':>7}{'+':>7}")
    processes = sorted({p for c in (floor, usual) for r in c.runs for p in r["parts"]},
                       key=lambda p: (p != "UI", p))
    for label, names in ((p, {p}) for p in processes):
        def part(config, kind=None):
            return sum(config.median_part(n, kind) for n in names)
        f_total, u_total = part(floor), part(usual)
        print(f"  {label + ' process':52}{mb(f_total):>7.1f}{mb(u_total):>7.1f}"
              f"{mb(u_total - f_total):>+7.1f}")
        kinds = sorted({k for c in (floor, usual) for r in c.runs for n in names
                        for k in r["kinds"].get(n, {})})
        shown, rest_f, rest_u = [], 0, 0
        for kind in kinds:
            fk, uk = part(floor, kind), part(usual, kind)
            if kind.startswith("lib ") and max(fk, uk) < LIBRARY_SHOWN_KB:
                rest_f, rest_u = rest_f + fk, rest_u + uk
                continue
            shown.append((kind, fk, uk))
        shown.append(("other libraries", rest_f, rest_u))
        for kind, fk, uk in sorted(shown, key=lambda s: -s[2]):
            if max(fk, uk) < 256:
                continue
            print(f"    {kind:50}{mb(fk):>7.1f}{mb(uk):>7.1f}{mb(uk - fk):>+7.1f}")


# What the changes to the start measured, usual start against the floor of the same run (median
# of 7 runs, each program built before and after; the machine's load made the times of those
# runs vary by more than the changes, so only the memory figures are counted).
CHANGES = [
    ("home view alone in the first script (form, settings, viewer on first use)",
     "PSS 1.177× → 1.174× the floor; script 381 kB → 288 kB"),
    ("first render in one uninterrupted pass (no time slicing)",
     "PSS 1.174× → 1.151× (web process −4.8 MB)"),
    ("TLS library initialised on first use, not at start",
     "PSS 1.151× → 1.145× (UI process −1.6 MB)"),
    ("home view's URL copy without the export formats and their zip library",
     "PSS 1.17× → 1.15× (web process −4.1 MB); script 307 kB → 290 kB, fetched to run 88 → 57 ms"),
    ("frames in shared memory under a software renderer (floor too)",
     "view created 93 → 33 ms after GTK in both; PSS −6 MB in both (UI process); paint 457 → 440 ms"),
    ("set-up before the page's load, which launches the web process",
     "first start: page requested 790 → 250 ms, painted 917 → 357 ms (no half-second stall)"),
    ("saved connections read on a worker while the page loads; its first request takes the read",
     "2,000 connections: answered 24-40 → 0-1 ms after asked; painted 1.73× → 1.62× the floor, "
     "empty 1.36× → 1.34× (25 runs taken in turn, load 4-11)"),
    ("home grid's first frame without the rows beyond the view; faces asked for before the "
     "first render; a long reply's first part with its answer",
     "painted after the page's request: empty 226 → 193 ms, 2,000 connections 371 → 336 ms; "
     "1.47× → 1.36× and 1.68× → 1.62× the floor (25 runs taken in turn, load about 10)"),
]


def print_changes():
    print()
    print("Changes to the start and what they measured (usual start, same-run ratios):")
    for change, figures in CHANGES:
        print(f"  {change:76} {figures}")


def print_tunings(first_map, bus_address, floor_argv, program, trace, data, runs, floor, usual):
    print()
    print("What each web setting saves (left out, minus kept; the floor uses them too):")
    print(f"  {'':58}{'usual':>16}{'floor':>16}")
    cases = TUNINGS + [(",".join(n for n, _ in TUNINGS), "all of them (WebKit defaults)")]
    for name, description in cases:
        env = {**trace, "MAROVENT_BENCH_UNTUNED": name}
        ours = Config("untuned", [program], env, SETTLED, data)
        bare = Config("untuned floor", floor_argv, env, SETTLED)
        for _ in range(runs):
            ours.run_once(first_map, bus_address)
            bare.run_once(first_map, bus_address)
        cells = []
        for config, base in ((ours, usual), (bare, floor)):
            cells.append(f"{config.median(PAINT) - base.median(PAINT):>+6.0f} ms"
                         f"{mb(config.median('pss') - base.median('pss')):>+5.0f} MB")
        print(f"  {description:58}{''.join(cells)}")


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    program = os.path.abspath(os.path.join(build, "marovent"))
    floor_argv = [os.path.abspath(os.path.join(build, "bench", "bench_floor_window"))]
    first_map = os.path.abspath(os.path.join(build, "bench", "bench_first_map"))
    trace = {"MAROVENT_STARTUP_TRACE": "1"}

    bus, bus_address = start_session_bus()
    data = seeded = many_data = None
    pages = tempfile.mkdtemp(prefix="marovent-bench-pages-")
    try:
        seeded = prepare_seeded_data(first_map, program, bus_address, trace)
        data = with_connections(seeded, SAVED_CONNECTIONS)
        many_data = with_connections(seeded, MANY_CONNECTIONS)
        floor = Config("floor", floor_argv, trace, SETTLED)
        empty = Config("empty", [program], trace, SETTLED, seeded)
        many = Config("many", [program], trace, SETTLED, many_data)
        if os.environ.get("BENCH_STARTUP") == "ends":
            print(f"Start-up at the catalog's ends, median of {runs} runs, taken in turn")
            for _ in range(runs):
                for config in (floor, empty, many):
                    config.run_once(first_map, bus_address, memory=False)
            print_catalog_ends(floor, empty, many)
            print_timeline([("floor", floor), ("empty", empty), (str(MANY_CONNECTIONS), many)])
            print(load_note())
            return
        bounds = Bounds(floor_argv, pages, program, data, bus_address, trace)
        usual = Config("usual", [program], trace, SETTLED, data)
        first = Config("first", [program], trace, SETTLED)
        no_bus = Config("no bus", [program], trace, SETTLED, data, bus=False)
        reference = Config("reference", ["sqlitebrowser", "{db}"])
        print(f"Start-up and memory, median of {runs} runs, configurations taken in turn")
        print()
        for _ in range(runs):
            for config in (floor, usual, first, no_bus, reference, bounds.home, bounds.react, empty,
                           many):
                config.run_once(first_map, bus_address)
        print_summary(floor, usual, first, no_bus, reference, bounds)
        print_catalog_ends(floor, empty, many)
        print_bounds(floor, usual, bounds)
        print_timeline([("floor", floor), ("usual", usual), ("first", first), ("empty", empty),
                        (str(MANY_CONNECTIONS), many)])
        print_memory(floor, usual)
        print_changes()
        if os.environ.get("BENCH_TUNINGS", "1") != "0":
            print_tunings(first_map, bus_address, floor_argv, program, trace, data, runs, floor,
                          usual)
    finally:
        bus.terminate()
        bus.wait()
        shutil.rmtree(pages, ignore_errors=True)
        for folder in (data, seeded, many_data):
            if folder:
                shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
