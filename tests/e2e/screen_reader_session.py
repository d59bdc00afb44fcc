#!/usr/bin/python3
"""A keyboard-only session with Dayvane, heard as a screen reader hears it.

Runs inside a private desktop prepared by accessibility_e2e_test (Xvfb, session bus, AT-SPI bus,
the real dayvane with Qt's AT-SPI bridge on). Keys go to the program with xdotool; everything else
is read from the accessible tree with pyatspi: roles, names, states, and where the focus is.

Usage: screen_reader_session.py WINDOW_ID
Exit status 0 when every step held; otherwise the failed step and the focused object on stderr.
"""
import datetime
import glob
import json
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

TIMEOUT = 15.0
WINDOW = sys.argv[1]

# The focus as a screen reader follows it: the last object that reported "focused" on.
last_focus = {"acc": None}


def on_focus(event):
    if event.detail1 == 1:
        last_focus["acc"] = event.source


def pump(seconds):
    """Lets pyatspi deliver the events that have arrived, for about `seconds`."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.iteration(False):
            pass
        if time.monotonic() >= end:
            return
        time.sleep(0.02)


def fail(message):
    sys.stderr.write("FAILED: %s\n" % message)
    try:
        for app in pyatspi.Registry.getDesktop(0):
            sys.stderr.write("application %r: %s\n" % (app.name, [describe(c) for c in app]))
    except Exception as error:
        sys.stderr.write("cannot list the applications: %s\n" % error)
    focused = focused_object()
    if focused is not None:
        sys.stderr.write("focus is on: %s\n" % describe(focused))
    sys.exit(1)


def step(message):
    print("-", message, flush=True)


def describe(acc):
    try:
        return "%s %r (%s)" % (acc.getRoleName(), acc.name, acc.description)
    except Exception as error:  # an object that went away while being read
        return "<gone: %s>" % error


def key(*names):
    subprocess.run(["xdotool", "key", "--clearmodifiers", "--delay", "40"] + list(names), check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "dayvane":
            return app
    return None


def walk(acc, depth=0):
    """Every object below acc that shows, depth first."""
    if acc is None or depth > 40:
        return
    yield acc
    try:
        count = acc.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = acc.getChildAtIndex(i)
        except Exception:
            continue
        if child is None:
            continue
        try:
            if not child.getState().contains(pyatspi.STATE_SHOWING):
                continue
        except Exception:
            continue
        yield from walk(child, depth + 1)


def focused_object():
    if last_focus["acc"] is not None:
        return last_focus["acc"]
    # Before the first focus event: the one object of the program in the focused state.
    app = application()
    if app is None:
        return None
    for acc in walk(app):
        try:
            if acc.getState().contains(pyatspi.STATE_FOCUSED):
                return acc
        except Exception:
            pass
    return None


def wait_for(what, predicate):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        try:
            result = predicate()
        except Exception:
            result = None
        if result:
            return result
        pump(0.1)
    fail("timed out waiting for " + what)


def wait_focus(what, predicate):
    """Waits until the focused object satisfies predicate(acc) and returns it."""
    def check():
        acc = focused_object()
        return acc if acc is not None and predicate(acc) else None
    return wait_for("the focus on " + what, check)


def named(name, role=None):
    return lambda acc: acc.name == name and (role is None or acc.getRoleName() == role)


def find(name, role=None, root=None):
    for acc in walk(root or application()):
        try:
            if named(name, role)(acc):
                return acc
        except Exception:
            pass
    return None


def has(acc, state):
    return acc.getState().contains(state)


def day_name(day):
    return "%s, %s %d, %d" % (day.strftime("%A"), day.strftime("%B"), day.day, day.year)


def tab_to(name, backwards=False, limit=20):
    for _ in range(limit):
        acc = focused_object()
        if acc is not None and acc.name == name:
            return acc
        before = acc
        key("shift+Tab" if backwards else "Tab")
        deadline = time.monotonic() + 3.0
        while focused_object() == before and time.monotonic() < deadline:
            pump(0.05)
    fail("Tab never reached %r" % name)


def main():
    today = datetime.date.today()
    tomorrow = today + datetime.timedelta(days=1)

    wait_for("Dayvane on the accessibility bus", application)
    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    subprocess.run(["xdotool", "windowfocus", "--sync", WINDOW], check=True)
    pump(1.0)  # the program learns that someone listens

    step("at start the focus is on today's cell of the month table")
    cell = wait_focus("today's cell", named(day_name(today), "table cell"))
    if "today" not in cell.description or "selected" not in cell.description:
        fail("today's cell is described as %r" % cell.description)
    if not has(cell, pyatspi.STATE_SELECTED):
        fail("today's cell is not selected")
    table = cell.parent
    if table.getRoleName() != "table":
        fail("the cells' parent is a %s" % table.getRoleName())
    grid = table.queryTable()
    if (grid.nRows, grid.nColumns) != (6, 7):
        fail("the month table has %d rows and %d columns" % (grid.nRows, grid.nColumns))
    for name in ["Previous month", "Next month", "Settings and about",
                 "%s %d, go to current month" % (today.strftime("%B"), today.year)]:
        button = find(name)
        if button is None or button.getRoleName() != "push button":
            fail("no push button %r" % name)

    step("Right moves the selection and the focus to tomorrow")
    key("Right")
    cell = wait_focus("tomorrow's cell", named(day_name(tomorrow), "table cell"))
    wait_for("tomorrow selected", lambda: has(cell, pyatspi.STATE_SELECTED))

    step("Enter opens the editor for a new appointment, typing starts in the details")
    key("Return")
    wait_for("the editor", lambda: find("New appointment", "dialog"))
    wait_focus("the details", lambda acc: acc.name == "Details")
    editor = find("New appointment", "dialog")
    for name, checked in [("Notification", True), ("Bell", True), ("Sound", False), ("Repeat", False)]:
        button = find(name, root=editor)
        if button is None:
            fail("the editor has no %r button" % name)
        if has(button, pyatspi.STATE_CHECKED) != checked:
            fail("%r is %s" % (name, "unchecked" if checked else "checked"))
    for name in ["Delete", "Save"]:
        if find(name, root=editor) is None:
            fail("the editor has no %r button" % name)
    if not any(acc.name.startswith("Date, ") for acc in walk(editor)):
        fail("the date button does not name its value")
    type_text("Dentist at the corner")

    step("Ctrl+Enter saves; the focus comes back to the day")
    key("ctrl+Return")
    wait_for("the editor to close", lambda: find("New appointment", "dialog") is None)
    wait_focus("tomorrow's cell again", named(day_name(tomorrow), "table cell"))

    step("Tab, Tab: into the list, on its add row")
    key("Tab")
    wait_focus("the menu cell", named("Settings and about"))
    key("Tab")
    wait_focus("the add row", named("Add an appointment on %s %d" % (tomorrow.strftime("%B"), tomorrow.day)))

    step("the new appointment is in the list by its accessible name")
    def listed():
        for acc in walk(application()):
            if acc.getRoleName() == "list item" and acc.name.endswith(", Dentist at the corner"):
                return acc
        return None
    row = wait_for("the appointment's row", listed)
    heading = find(tomorrow.strftime("%B ") + str(tomorrow.day) + " - " + tomorrow.strftime("%A"), "list item")
    if heading is None or heading.description != "heading":
        fail("no heading for tomorrow's section")

    step("Down reaches it, Enter opens it")
    key("Down")
    wait_focus("the appointment's row", named(row.name))
    key("Return")
    wait_for("the editor of the appointment", lambda: find("Edit appointment", "dialog"))
    wait_focus("the details", lambda acc: acc.name == "Details")

    step("Shift+Tab to Delete, Enter deletes it")
    tab_to("Delete", backwards=True)
    key("Return")
    wait_for("the editor to close", lambda: find("Edit appointment", "dialog") is None)
    wait_for("the row to go", lambda: listed() is None)
    wait_focus("the list again", lambda acc: acc.getRoleName() == "list item")

    step("Shift+Tab to the menu cell, Enter opens the settings")
    key("shift+Tab")
    wait_focus("the menu cell", named("Settings and about"))
    key("Return")
    wait_for("the settings", lambda: find("Settings and about", "dialog"))
    slider = wait_focus("the font size", named("Font size", "slider"))
    if slider.queryValue().currentValue != 18.0:
        fail("the font size reads %r" % slider.queryValue().currentValue)

    step("Tab to the theme choices, Down chooses Dark, Enter is OK")
    key("Tab")
    pink = wait_focus("the pink choice", lambda acc: acc.getRoleName() == "radio button" and "Pink" in acc.name)
    if not has(pink, pyatspi.STATE_CHECKED):
        fail("pink is not checked")
    key("Down")
    dark = wait_focus("the dark choice", lambda acc: acc.getRoleName() == "radio button" and "Dark" in acc.name)
    wait_for("dark checked", lambda: has(dark, pyatspi.STATE_CHECKED))
    for name in ["Import calendar file…", "Export calendar file…"]:
        entry = find(name, "push button")
        if entry is None or not has(entry, pyatspi.STATE_FOCUSABLE):
            fail("no focusable entry %r" % name)
    tab_to("OK")
    key("Return")
    wait_for("the settings to close", lambda: find("Settings and about", "dialog") is None)
    wait_focus("the menu cell again", named("Settings and about"))

    def stored_mode():
        for path in glob.glob(os.path.join(os.environ["XDG_CONFIG_HOME"], "**", "*.json"), recursive=True):
            with open(path) as f:
                mode = json.load(f).get("dayvane.colorMode")
            if mode is not None:
                return mode
        return None
    wait_for("the dark theme stored", lambda: stored_mode() == 1)
    step("done")


if __name__ == "__main__":
    main()
