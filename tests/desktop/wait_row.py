#!/usr/bin/python3
"""Waits until a window of the running application lists a row with a cell reading TEXT, read as a
screen reader reads it, over AT-SPI.

    wait_row.py NAME TITLE TEXT SECONDS

NAME is the application's name on the accessibility bus, TITLE one of its windows. Exit status 0
when some list of that window shows the cell within SECONDS; 1 otherwise, printing the cells it
read last.
"""
import sys
import time

import pyatspi


def cells(node, found):
    for child in node:
        if child is None:
            continue
        if child.getRole() == pyatspi.ROLE_TABLE_CELL:
            found.append(child.name)
        else:
            cells(child, found)


def read(name, title):
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name.lower() != name:
            continue
        for window in app:
            if window is not None and window.name == title:
                found = []
                cells(window, found)
                return found
    return None


def main():
    name, title, text, seconds = sys.argv[1].lower(), sys.argv[2], sys.argv[3], float(sys.argv[4])
    deadline = time.monotonic() + seconds
    while True:
        found = read(name, title)
        if found is not None and text in found:
            return 0
        if time.monotonic() >= deadline:
            print("wait_row: %r shows no cell %r; it shows %s" % (title, text, found))
            return 1
        time.sleep(0.2)


if __name__ == "__main__":
    sys.exit(main())
