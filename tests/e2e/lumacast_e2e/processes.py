"""Children of the harness, each in a process group of its own that ends with it (and with the
harness, whichever way it dies), and the waits and process facts the suites use: polling, free
ports, fresh HOME folders, process trees, PSS.
"""

from __future__ import annotations

import atexit
import ctypes
import ctypes.util
import os
import signal
import socket
import subprocess
import time
from typing import Callable, Optional


class HarnessError(Exception):
    """The harness could not do what it was asked (a tool failed, a wait timed out)."""


_live_groups: set[int] = set()
_libc = ctypes.CDLL(ctypes.util.find_library("c") or "libc.so.6", use_errno=True)
_PR_SET_PDEATHSIG = 1


def _die_with_parent():
    # Runs in the child between fork and exec: the kernel sends SIGTERM to the child when
    # the harness dies, even by SIGKILL, so no Xorg is ever left behind.
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)


def spawn(argv, env=None, stdout=None, stderr=None, pass_fds=()) -> subprocess.Popen:
    """Starts a child in a process group of its own, tracked until `kill_group`.

    `stdout` and `stderr` may be open files; they are closed here once the child has them.
    """
    try:
        process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr,
                                   start_new_session=True, preexec_fn=_die_with_parent, pass_fds=pass_fds)
    finally:
        # The child holds its own copies of log files handed in here.
        for stream in (stdout, stderr):
            if hasattr(stream, "close"):
                stream.close()
    _live_groups.add(process.pid)
    return process


def kill_group(process: Optional[subprocess.Popen], grace: float = 5.0) -> Optional[int]:
    """Ends a child and everything in its process group: SIGTERM, then SIGKILL after `grace`."""
    if process is None:
        return None
    pgid = process.pid
    try:
        if process.poll() is None:
            os.killpg(pgid, signal.SIGTERM)
            try:
                process.wait(timeout=grace)
            except subprocess.TimeoutExpired:
                pass
        # Children of the group (web processes, a launched browser) may outlive the leader.
        os.killpg(pgid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        pass
    _live_groups.discard(pgid)
    return process.returncode


def _kill_all_groups():
    for pgid in list(_live_groups):
        try:
            os.killpg(pgid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    _live_groups.clear()


atexit.register(_kill_all_groups)


def _terminate_on_signal(signum, frame):
    # ctest ends a suite that runs over its time with SIGTERM: turn it into a normal exit so
    # atexit and tearDownClass run.
    raise SystemExit(128 + signum)


if signal.getsignal(signal.SIGTERM) is signal.SIG_DFL:
    signal.signal(signal.SIGTERM, _terminate_on_signal)


def wait_until(predicate: Callable[[], object], timeout: float, interval: float = 0.05,
               what: str = "condition"):
    """Polls `predicate` until it answers something true and returns that; raises on timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise HarnessError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def free_port() -> int:
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def make_home(parent: str) -> tuple[str, dict]:
    """A fresh HOME with its own XDG folders; answers (home, the variables to set)."""
    home = os.path.join(parent, "home")
    folders = {
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
        "XDG_RUNTIME_DIR": os.path.join(parent, "runtime"),
    }
    for path in folders.values():
        os.makedirs(path, exist_ok=True)
    os.chmod(folders["XDG_RUNTIME_DIR"], 0o700)
    return home, folders



def descendants(root: int) -> list[int]:
    """Every live process below `root`, from /proc."""
    children: dict[int, list[int]] = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        # The command name may hold spaces and parentheses: the parent id follows the last ")".
        ppid = int(stat.rsplit(")", 1)[1].split()[1])
        children.setdefault(ppid, []).append(int(entry))
    found, todo = [], [root]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def command(pid: int) -> str:
    """A process's name as the kernel keeps it: its first 15 characters; empty once it has ended."""
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return ""


def pss_mib(pid: int) -> float:
    """A process's proportional share of memory in MiB, from /proc; 0 once it has ended."""
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return 0.0
