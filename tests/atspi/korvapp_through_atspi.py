#!/usr/bin/python3
"""korvapp as assistive technology drives it, through the accessibility bus.

Starts a private X server (Xvfb), a private D-Bus session with the
accessibility bus on it, and korvapp on a demo installation whose menu bar
also carries two entries placed on the bar itself. Then, through AT-SPI only,
as a screen reader or an on-screen keyboard would: logs in by setting the
log-in window's fields, finds the toolbars' icon buttons by their names,
reads the whole menu bar tree, chooses one entry on the bar and one four
menus deep with their accessibility action, leaves the frame through
File > Exit and cancels the log-in window. The module journal
must show each chosen procedure exactly once.

Usage: korvapp_through_atspi.py BUILD_DIR

Exit status 0 when the run passed or was skipped (the message says which:
a skip happens only when the accessibility bus cannot be started), 1 when it
failed. Every process it starts is stopped again, however it ends.
"""

import json
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

# The whole run must end well within this, also on a busy two-core machine.
RUN_DEADLINE_S = 110
WAIT_S = 30

# Two entries placed on the bar by the range of their item numbers (no
# anchor menu stands for 005500..005999), beside the demo's menus.
BAR_ENTRIES = [
    # progid, name, module, procedure, position
    ("005600", "&Help Desk", "qdtx", 801, 90),
    ("005700", "&Notes", "qdtx", 802, 91),
]
CHOSEN_ON_BAR = ("Notes", "QDTX", 802)
FOUR_DEEP = (["Maintenance", "Price Lists", "Special Prices", "Promotions", "Volume Promotions..."], "QDTX5", 216)
EXIT = (["File", "Exit"], "QDTX", 9000)


class Skip(Exception):
    pass


class Failed(Exception):
    pass


class Processes:
    """Each process started in a session of its own, stopped with all it started."""

    def __init__(self):
        self.started = []

    def start(self, name, command, **options):
        process = subprocess.Popen(command, start_new_session=True, **options)
        self.started.append((name, process))
        return process

    def stop(self, process, grace_s=5):
        if process.poll() is None:
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                process.wait(grace_s)
            except subprocess.TimeoutExpired:
                pass
        # Whatever it started in its session goes with it.
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        try:
            process.wait(grace_s)
        except subprocess.TimeoutExpired:
            pass

    def stop_all(self):
        for name, process in reversed(self.started):
            self.stop(process)
        self.started.clear()


def wait_for(what, check, deadline_s=WAIT_S, step_s=0.05):
    end = time.monotonic() + deadline_s
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > end:
            raise Failed("gave up waiting for " + what)
        time.sleep(step_s)


def read_fd_line(fd, what, deadline_s=WAIT_S):
    """A line a starting program writes to the pipe it was given, within the deadline."""
    import select

    data = b""
    end = time.monotonic() + deadline_s
    while b"\n" not in data:
        left = end - time.monotonic()
        if left <= 0:
            return None
        ready, _, _ = select.select([fd], [], [], left)
        if not ready:
            return None
        chunk = os.read(fd, 4096)
        if not chunk:
            return None
        data += chunk
    return data.split(b"\n", 1)[0].decode().strip()


def start_display_and_buses(processes, folder, env):
    xvfb = shutil.which("Xvfb")
    daemon = shutil.which("dbus-daemon")
    if not xvfb or not daemon:
        raise Skip("no Xvfb or dbus-daemon on this machine")
    read, write = os.pipe()
    processes.start("Xvfb", [xvfb, "-displayfd", str(write), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                    pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    os.close(write)
    display = read_fd_line(read, "the X display")
    os.close(read)
    if not display:
        raise Failed("the virtual X server did not start")
    env["DISPLAY"] = ":" + display

    read, write = os.pipe()
    processes.start("dbus-daemon", [daemon, "--session", "--nofork", "--nopidfile", "--print-address=%d" % write],
                    pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    os.close(write)
    address = read_fd_line(read, "the session bus")
    os.close(read)
    if not address:
        raise Skip("the private D-Bus session bus did not start")
    env["DBUS_SESSION_BUS_ADDRESS"] = address

    # The accessibility bus is started on demand by the session bus; asking for its address starts it.
    asked = subprocess.run(["dbus-send", "--session", "--print-reply", "--reply-timeout=20000", "--dest=org.a11y.Bus",
                            "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                           env=env, capture_output=True, text=True, timeout=WAIT_S)
    if asked.returncode != 0 or "string" not in asked.stdout:
        raise Skip("the accessibility bus did not start: " + (asked.stderr.strip() or asked.stdout.strip()))


def make_installation(build, folder):
    home = os.path.join(folder, "demo")
    subprocess.run([os.path.join(build, "bin", "korvadmin"), "init", home, "--demo"], check=True,
                   stdout=subprocess.DEVNULL, timeout=60)
    with sqlite3.connect(os.path.join(home, "korvalin.db")) as db:
        for progid, name, module, procedure, position in BAR_ENTRIES:
            db.execute("INSERT INTO sysconf (oid, type, progid, sortdesc, name, sysmask, dllname, parentid, menutype,"
                       " hidden, itempos, funcno, dllprocno, kv_basic) VALUES (?, 'SM1', ?, ?, ?, '1111111111', ?, '',"
                       " 2, 0, ?, ?, ?, 1)",
                       ("atspi" + progid, progid, progid, name, module, position, procedure, procedure))
    return home


def children(accessible):
    found = []
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is not None:
            found.append(child)
    return found


def find(root, test, depth=12):
    if root is None or depth < 0:
        return None
    if test(root):
        return root
    for child in children(root):
        hit = find(child, test, depth - 1)
        if hit is not None:
            return hit
    return None


def application(pyatspi, pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        try:
            if app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def top_level(pyatspi, pid, test):
    app = application(pyatspi, pid)
    if app is None:
        return None
    for window in children(app):
        try:
            if test(window):
                return window
        except Exception:
            continue
    return None


def press(pyatspi, accessible):
    """The accessible's own action, as a screen reader's "click" does it."""
    action = accessible.queryAction()
    names = [action.getName(i).lower() for i in range(action.nActions)]
    for wanted in ("press", "click", "activate"):
        if wanted in names:
            action.doAction(names.index(wanted))
            return
    raise Failed("%s has no press action (%s)" % (accessible.name, ", ".join(names)))


def entries(accessible):
    """A menu bar's or menu entry's entries: the popup menu under an entry is passed through."""
    found = []
    for child in children(accessible):
        if not child.name and child.getRoleName() in ("menu", "popup menu"):
            found.extend(entries(child))
        else:
            found.append(child)
    return found


def menu_tree(accessible, depth=0):
    lines = []
    for child in entries(accessible):
        if child.getRole().value_name == "ATSPI_ROLE_SEPARATOR":
            lines.append("  " * depth + "---")
            continue
        below = menu_tree(child, depth + 1)
        lines.append("  " * depth + child.name + (" >" if below else ""))
        lines.extend(below)
    return lines


def entry_at(bar, path):
    here = bar
    for name in path:
        here = next((child for child in entries(here) if child.name == name), None)
        if here is None:
            raise Failed("no menu entry " + " > ".join(path) + " (stopped at " + name + ")")
    return here


def calls(journal, module, procedure):
    if not os.path.exists(journal):
        return 0
    count = 0
    with open(journal, encoding="utf-8") as lines:
        for line in lines:
            try:
                entry = json.loads(line)
            except ValueError:
                continue
            if entry.get("module") == module and entry.get("procedure") == procedure:
                count += 1
    return count


def drive(build, folder, processes, env):
    home = make_installation(build, folder)
    start_display_and_buses(processes, folder, env)
    journal = os.path.join(folder, "journal.jsonl")
    env.update({"KORVALIN_JOURNAL": journal, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_QPA_PLATFORM": "xcb",
                "QT_ACCESSIBILITY": "1"})
    os.environ.update({key: env[key] for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")})
    log = open(os.path.join(folder, "korvapp.log"), "w")
    app = processes.start("korvapp", [os.path.join(build, "bin", "korvapp"), "home=" + home, "db=DEMO01"],
                          env=env, stdout=log, stderr=subprocess.STDOUT)

    import pyatspi  # reaches the accessibility bus through the session bus named in the environment

    login = wait_for("the log-in window on the accessibility bus", lambda: top_level(
        pyatspi, app.pid, lambda window: window.name == "Korvalin Professional - Login"))
    fields = []

    def log_in_fields():
        found = []
        find(login, lambda a: a.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_ENTRY)
             and found.append(a) and False)
        return found if len(found) >= 3 else None

    fields = wait_for("the log-in window's three fields", log_in_fields)
    fields.sort(key=lambda a: a.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).y)
    for field, text in zip(fields, ["DEMO", "demo", "DEMO01"]):
        field.queryEditableText().setTextContents(text)
    ok = find(login, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON and a.name == "OK")
    if ok is None:
        raise Failed("the log-in window has no OK button")
    press(pyatspi, ok)

    def frame_or_message():
        # A message box instead of the frame says why the log-in failed.
        box = top_level(pyatspi, app.pid, lambda window: window.getRole() == pyatspi.ROLE_ALERT)
        if box is not None:
            texts = []
            find(box, lambda a: a.getRole() == pyatspi.ROLE_LABEL and texts.append(a.name) and False)
            raise Failed("the log-in was answered with a message: " + " ".join(t for t in texts if t))
        return top_level(pyatspi, app.pid, lambda window: window.name.startswith("KORVALIN PRO - ")
                         and "[Wait" not in window.name)

    frame = wait_for("the frame after the log-in", frame_or_message)
    bar = wait_for("the frame's menu bar with its menus", lambda: (lambda b: b if b and b.childCount > 10 else None)(
        find(frame, lambda a: a.getRole() == pyatspi.ROLE_MENU_BAR, depth=4)))

    # The toolbars' icon buttons are named by their functions.
    def toolbar_buttons():
        found = []
        find(frame, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON and found.append(a.name) and False, depth=10)
        return found if {"New Customer...", "Company web site"} <= set(found) else None

    wait_for("the toolbars' buttons by name", toolbar_buttons)

    started = time.monotonic()
    tree = menu_tree(bar)
    with open(os.path.join(folder, "menu_tree.txt"), "w", encoding="utf-8") as out:
        out.write("\n".join(tree) + "\n")
    titles = [line for line in tree if not line.startswith(" ")]
    expected_titles = ["File >", "Edit >", "Inquiry >", "Maintenance >", "Tasks >", "Purchase >", "Reports >",
                       "Options >", "CRM >", "Journal >", "Sales Desk >", "View >", "Analytics >", "Tools >",
                       "Help Desk", "Notes"]
    if sorted(titles) != sorted(expected_titles):
        raise Failed("the menu bar reads\n  " + "\n  ".join(titles))
    # Entries four deep, in this order among the others.
    for lines in (["Maintenance >", "  Price Lists >", "    Special Prices >", "      Promotions >",
                   "        Seasonal Promotions...", "        Volume Promotions..."],
                  ["File >", "  New Customer...", "  Open Customer...", "  Import >", "    Import Layouts >",
                   "      CSV Layouts...", "  Exit"]):
        at = 0
        for line in lines:
            if line not in tree[at:]:
                raise Failed("the menu tree lacks\n" + "\n".join(lines))
            at = tree.index(line, at) + 1
    print("atspi: read the menu bar tree, %d entries, in %.1f s" % (len(tree), time.monotonic() - started))

    name, module, procedure = CHOSEN_ON_BAR
    press(pyatspi, entry_at(bar, [name]))
    wait_for("%s %d from the bar" % (module, procedure), lambda: calls(journal, module, procedure) > 0)
    path, module, procedure = FOUR_DEEP
    press(pyatspi, entry_at(bar, path))
    wait_for("%s %d four deep" % (module, procedure), lambda: calls(journal, module, procedure) > 0)

    # File > Exit goes through the frame's queue after both choices: once it
    # has brought the log-in window back, any second call would be in the journal.
    path, module, procedure = EXIT
    press(pyatspi, entry_at(bar, path))
    login = wait_for("the log-in window after File > Exit", lambda: top_level(
        pyatspi, app.pid, lambda window: window.name == "Korvalin Professional - Login"))
    for (name_or_path, module, procedure) in (CHOSEN_ON_BAR, FOUR_DEEP, EXIT):
        count = calls(journal, module, procedure)
        if count != 1:
            raise Failed("%s %d ran %d times for one choice" % (module, procedure, count))
    cancel = wait_for("the log-in window's Cancel button", lambda: find(
        login, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON and a.name == "Cancel"))
    press(pyatspi, cancel)
    try:
        status = app.wait(WAIT_S)
    except subprocess.TimeoutExpired:
        raise Failed("korvapp did not end after Cancel")
    if status != 0:
        raise Failed("korvapp ended with status %d" % status)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    build = os.path.abspath(sys.argv[1])
    started = time.monotonic()
    folder = tempfile.mkdtemp(prefix="korv-atspi.")
    processes = Processes()

    def out_of_time(signum, frame):
        raise Failed("the run took more than %d s" % RUN_DEADLINE_S)

    signal.signal(signal.SIGALRM, out_of_time)
    signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit(130))
    signal.alarm(RUN_DEADLINE_S)
    env = dict(os.environ)
    runtime = os.path.join(folder, "runtime")
    os.makedirs(runtime, mode=0o700)
    env.update({"XDG_RUNTIME_DIR": runtime, "XDG_CONFIG_HOME": os.path.join(folder, "config"),
                "HOME": folder, "NO_AT_BRIDGE": "0"})
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    status = 1
    try:
        drive(build, folder, processes, env)
        print("atspi: passed in %.1f s" % (time.monotonic() - started))
        status = 0
    except Skip as skip:
        print("atspi: SKIPPED, %s" % skip)
        status = 0
    except Failed as failure:
        print("atspi: FAILED, %s" % failure)
        log = os.path.join(folder, "korvapp.log")
        if os.path.exists(log):
            with open(log, encoding="utf-8", errors="replace") as text:
                print("korvapp's output:\n" + text.read()[-4000:])
    finally:
        signal.alarm(0)
        processes.stop_all()
        if status == 0:
            shutil.rmtree(folder, ignore_errors=True)
        else:
            print("atspi: files of the run kept in " + folder)
    return status


if __name__ == "__main__":
    sys.exit(main())
