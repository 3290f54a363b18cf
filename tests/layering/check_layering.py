#!/usr/bin/env python3
"""Checks the shape of the source tree from its #include lines.

- Only app/ includes app/ headers: the pages never reach the main window.
- The folders include each other without a circle.
- Files that build into pvcore include no Qt Gui or Widgets header.
- The command-line sender (cli/) may include every pvcore header but no
  pvgui header and no Qt Gui or Widgets header; only cli/ includes cli/.

Usage: check_layering.py <source root>; prints each fault and exits 1 on any.
"""
import os
import re
import sys

FOLDERS = ["app", "addressbook", "cli", "desktop", "logs", "messages", "platform", "service", "settings"]
# Folders whose CMakeLists.txt add sources to the two libraries (cli/ builds
# a library of its own, on pvcore).
LIBRARY_FOLDERS = [f for f in FOLDERS if f != "cli"]
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.M)
WIDGET_HEADERS = re.compile(r'^Q(Widget|Dialog|MainWindow|Label|LineEdit|PushButton|TreeView|ListView|Menu|'
                            r'SystemTrayIcon|Application|GuiApplication|Painter|Screen|Window|Icon|Font\w*|Color|Palette|'
                            r'Pixmap|Image|Action|AbstractItemView|Style\w*|ComboBox|CheckBox|SpinBox|PlainTextEdit|'
                            r'ScrollArea|TabWidget|StatusBar|Frame|KeyEvent|MouseEvent|Accessible\w*)$|^Qt(Gui|Widgets)/')


def library_sources(root, library):
    """Every source a folder's CMakeLists.txt adds to the library."""
    files = set()
    for folder in LIBRARY_FOLDERS:
        text = open(os.path.join(root, folder, "CMakeLists.txt"), encoding="utf-8").read()
        for block in re.findall(r'target_sources\(\s*' + library + r'\s+PRIVATE(.*?)\)', text, re.S):
            for name in block.split():
                name = name.replace("${CMAKE_CURRENT_SOURCE_DIR}/", "")
                if name.endswith((".cpp", ".h")):
                    files.add(os.path.join(folder, name))
    return files


def main():
    root = sys.argv[1]
    faults = []
    edges = {f: set() for f in FOLDERS}
    core = library_sources(root, "pvcore")
    gui = library_sources(root, "pvgui")
    for folder in FOLDERS:
        for name in sorted(os.listdir(os.path.join(root, folder))):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, name)
            for inc in INCLUDE.findall(open(os.path.join(root, path), encoding="utf-8").read()):
                target = inc.split("/")[0] if "/" in inc else None
                if target in edges and target != folder:
                    edges[folder].add(target)
                    if target == "app":
                        faults.append(f"{path} includes {inc}: only app/ may include app/")
                    if target == "cli":
                        faults.append(f"{path} includes {inc}: only cli/ may include cli/")
                if path in core and WIDGET_HEADERS.search(inc):
                    faults.append(f"{path} is in pvcore but includes {inc}")
                if folder == "cli":
                    if WIDGET_HEADERS.search(inc) or inc.startswith("ui_"):
                        faults.append(f"{path} is in the command-line sender but includes {inc}")
                    elif inc in gui:
                        faults.append(f"{path} is in the command-line sender but includes the window's {inc}")
    # A circle among the folders, found by a depth-first walk.
    state = {}

    def walk(node, trail):
        state[node] = "open"
        for nxt in sorted(edges[node]):
            if state.get(nxt) == "open":
                faults.append("include circle: " + " -> ".join(trail[trail.index(nxt):] + [nxt]))
            elif nxt not in state:
                walk(nxt, trail + [nxt])
        state[node] = "done"

    for folder in FOLDERS:
        if folder not in state:
            walk(folder, [folder])
    for f in faults:
        print(f)
    if not faults:
        for folder in FOLDERS:
            print(f"{folder}/ -> {', '.join(sorted(edges[folder])) or '-'}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
