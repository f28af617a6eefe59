#!/usr/bin/python3
"""Walks what a screen reader sees of the running application over AT-SPI.

    accessibility.py NAME TITLE...

NAME is the application's name on the accessibility bus; every TITLE must be one of its windows.
Fails (exit status 1, one line per fault) when a window is not described as a frame or a dialog,
when a visible interactive control has no name, or when two visible interactive controls of one
window share a name. Prints how many controls of each window it read.
"""
import sys

import pyatspi

INTERACTIVE = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX,
    pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_SLIDER,
    pyatspi.ROLE_PAGE_TAB_LIST,
}
# The cells of a list are its rows, not controls of their own; they need not be read one by one.
LEAVES = {pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX}


def interactive(node, states):
    role = node.getRole()
    if role == pyatspi.ROLE_TEXT:
        return states.contains(pyatspi.STATE_EDITABLE)
    return role in INTERACTIVE


def walk(node, found):
    for child in node:
        if child is None:
            continue
        states = child.getState()
        if not states.contains(pyatspi.STATE_SHOWING):
            continue
        if interactive(child, states):
            found.append(child)
        if child.getRole() not in LEAVES:
            walk(child, found)


def main():
    name, titles = sys.argv[1].lower(), sys.argv[2:]
    desktop = pyatspi.Registry.getDesktop(0)
    apps = [app for app in desktop if app is not None and app.name.lower() == name]
    if not apps:
        print("accessibility: no application %r on the bus (%s)" % (name, [a.name for a in desktop if a]))
        return 1
    faults = []
    seen = set()
    for window in apps[0]:
        if window is None:
            continue
        title = window.name
        seen.add(title)
        if window.getRole() not in (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG):
            faults.append("%r is described as %s, not as a window" % (title, window.getRoleName()))
        if not title:
            faults.append("a window has no name")
        controls = []
        walk(window, controls)
        names = {}
        for control in controls:
            label = control.name.strip()
            if not label:
                faults.append("%r: a %s has no name" % (title, control.getRoleName()))
            elif label in names:
                faults.append("%r: %r names a %s and a %s" % (title, label, names[label], control.getRoleName()))
            else:
                names[label] = control.getRoleName()
        print("accessibility: %r (%s), %d controls" % (title, window.getRoleName(), len(controls)))
    for title in titles:
        if title not in seen:
            faults.append("no window %r (windows: %s)" % (title, sorted(seen)))
    for fault in faults:
        print("accessibility: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
