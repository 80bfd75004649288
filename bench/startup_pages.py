"""The pages the start-up benchmark shows in its floor window to bound what the program can
reach: the home view as the program draws it but without any script, and React drawing one
line. Each is a folder that bench_floor_window serves (index.html at its root)."""
import os
import shutil
import subprocess
import threading
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
UI_DIST = os.path.join(HERE, "..", "ui", "dist")
CAPTURE_PREFIX = "marovent-capture "
CAPTURE_SECONDS = 60.0
SCRIPT_TAG = '<script type="module" crossorigin src="/assets/index.js"></script>'
ROOT_TAG = '<div id="root"></div>'


def capture_home(program, env):
    """The program's drawn home view (the inside of its root element), from one start."""
    env = {**env, "MAROVENT_STARTUP_TRACE": "1", "MAROVENT_STARTUP_CAPTURE": "1"}
    process = subprocess.Popen([program], env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    timer = threading.Timer(CAPTURE_SECONDS, process.kill)
    timer.start()
    try:
        for line in process.stderr:
            if line.startswith(CAPTURE_PREFIX):
                return urllib.parse.unquote(line[len(CAPTURE_PREFIX):].strip())
        raise RuntimeError("the program ended without sending its home view")
    finally:
        timer.cancel()
        process.terminate()
        process.wait()


def static_home_page(folder, home_html):
    """The program's own page with its script taken out and the drawn home view put in: the
    same stylesheet, fonts and elements, so what it costs is WebKit's alone."""
    with open(os.path.join(UI_DIST, "index.html")) as f:
        page = f.read()
    if SCRIPT_TAG not in page or ROOT_TAG not in page:
        raise RuntimeError("ui/dist/index.html no longer has the script and root it had")
    page = page.replace(SCRIPT_TAG, "").replace(ROOT_TAG, f'<div id="root">{home_html}</div>')
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "index.html"), "w") as f:
        f.write(page)
    shutil.copytree(os.path.join(UI_DIST, "assets"), os.path.join(folder, "assets"),
                    ignore=shutil.ignore_patterns("*.js"))
    return folder


def react_line_page(folder):
    """A page that loads React and draws one line with it, built as the interface is."""
    subprocess.run(["node", os.path.join(HERE, "startup", "build_react_line.mjs"), folder],
                   check=True)
    os.replace(os.path.join(folder, "react_line.html"), os.path.join(folder, "index.html"))
    return folder
