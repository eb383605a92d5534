"""What the desktop's assistive technology finds in vyn's main window.

Run by the desktop accessibility test with Debian's python3-pyatspi, on the
test's own display, session bus and accessibility bus. Walks the AT-SPI tree
as a screen reader does: finds the application "vyn", its window "Vyn", the
web document in it, the task field by its name and the polite live region;
then presses a task's start button through AT-SPI and reads what the live
region says and what the focus timer shows. Prints one JSON object; every
wait is bounded.

Usage: atspi_probe.py TASK_TITLE SECONDS
"""

import json
import sys
import time

import pyatspi

TASK = sys.argv[1]
DEADLINE = time.monotonic() + float(sys.argv[2])


def attributes(node):
    try:
        return dict(pair.split(":", 1) for pair in node.getAttributes() if ":" in pair)
    except Exception:
        return {}


def text_of(node):
    """The text a screen reader reads for a node: its own or its children's."""
    try:
        text = node.queryText()
        return text.getText(0, text.characterCount).replace("\ufffc", "").strip()
    except NotImplementedError:
        pass
    except Exception:
        return ""
    return " ".join(part for part in (text_of(child) for child in node) if part)


def find(node, match, depth=0):
    """The first node under `node` (itself included) for which match() holds."""
    if node is None or depth > 40:
        return None
    try:
        if match(node):
            return node
        children = list(node)
    except Exception:
        return None
    for child in children:
        found = find(child, match, depth + 1)
        if found is not None:
            return found
    return None


def wait_for(what, look):
    while True:
        found = look()
        if found is not None:
            return found
        if time.monotonic() > DEADLINE:
            print(json.dumps({"error": "no " + what}))
            sys.exit(1)
        time.sleep(0.2)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == "vyn":
            return app
    return None


def role_named(role, name):
    return lambda node: node.getRole() == role and node.name == name


app = wait_for("application named vyn", application)
window = wait_for("window named Vyn", lambda: find(app, role_named(pyatspi.ROLE_FRAME, "Vyn")))
document = wait_for(
    "web document", lambda: find(window, lambda node: node.getRole() == pyatspi.ROLE_DOCUMENT_WEB)
)
task_field = wait_for("task field", lambda: find(document, role_named(pyatspi.ROLE_ENTRY, "Task title")))
live_region = wait_for(
    "polite live region",
    lambda: find(document, lambda node: attributes(node).get("live") == "polite"),
)
start = wait_for(
    "start button",
    lambda: find(document, role_named(pyatspi.ROLE_PUSH_BUTTON, "Start focus timer on this task: " + TASK)),
)
start.queryAction().doAction(0)
announced = wait_for(
    "announcement",
    lambda: text_of(live_region) if text_of(live_region).startswith("Focus session started") else None,
)
timer = wait_for("timer", lambda: find(document, lambda node: node.getRole() == pyatspi.ROLE_TIMER))

print(
    json.dumps(
        {
            "document": document.name,
            "taskField": task_field.getRoleName(),
            "liveRegion": {"role": live_region.getRoleName(), "live": attributes(live_region).get("live")},
            "announced": announced,
            "timer": text_of(timer),
        }
    )
)
