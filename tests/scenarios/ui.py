"""Finding, reading and using a client's widgets through the accessibility tree, as a person would.

A widget is found by its role and name among what shows on screen (hidden pages are skipped), clicked with
the pointer at its centre and typed into with the keyboard (xdotool on the private display).
"""

import subprocess

import pyatspi
from gi.repository import Atspi

from desktop import wait_until

# A question to an object the client has just dropped gets no answer: give up on it after 3 s (the first
# answers of a starting client included) instead of the library's 15 s, and look again.
pyatspi.setTimeout(3000, 3000)

# How long a scenario waits for something to show: long enough for a slow, busy machine; a scenario waits
# only as long as the thing takes.
TIMEOUT = 30


def application(pid):
    """The accessible application of the process, once it is on the bus."""
    desktop = pyatspi.Registry.getDesktop(0)
    # Nothing is cached: the client changes names, descriptions and children under the scenario's eyes, and
    # a cached answer would be an old one.
    desktop.set_cache_mask(Atspi.Cache.NONE)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        try:
            if app is not None and app.get_process_id() == pid:
                app.set_cache_mask(Atspi.Cache.NONE)
                app.clear_cache()
                return app
        except Exception:
            continue
    return None


def role(node):
    return node.getRoleName()


def name(node):
    return node.name or ""


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def has_state(node, state_name):
    """Whether the node is in the named state ("checked", "focused", ...)."""
    try:
        return node.getState().contains(getattr(pyatspi, "STATE_" + state_name.upper()))
    except Exception:
        return False


def text_of(node):
    """The text an input holds ('' when it offers none)."""
    try:
        return node.queryText().getText(0, -1) or ""
    except Exception:
        return ""


def children(node):
    try:
        count = node.childCount
    except Exception:
        return []
    found = []
    for index in range(count):
        try:
            child = node.getChildAtIndex(index)
        except Exception:
            continue
        if child is not None:
            found.append(child)
    return found


def walk(root, only_showing=True, depth=0, max_depth=60):
    """Every node under root (root included), depth first; hidden subtrees are left out."""
    if depth > max_depth:
        return
    yield root
    for child in children(root):
        if only_showing and not showing(child):
            continue
        yield from walk(child, only_showing, depth + 1, max_depth)


def matches(node, role_name=None, text=None, contains=None):
    try:
        if role_name and role(node) != role_name:
            return False
        label = name(node)
    except Exception:
        return False
    if text is not None and label != text:
        return False
    if contains is not None and contains not in label:
        return False
    return True


def find_all(root, role_name=None, text=None, contains=None):
    return [n for n in walk(root) if matches(n, role_name, text, contains)]


def dump(root, out=None, max_depth=60):
    """The tree as indented "role: name" lines, the way accerciser lists it (showing nodes only)."""
    lines = []

    def visit(node, depth):
        if depth > max_depth:
            return
        try:
            label, kind = name(node), role(node)
        except Exception:
            return
        extra = ""
        try:
            if node.description:
                extra = f" ({node.description})"
        except Exception:
            pass
        try:
            text = node.queryText()
            content = text.getText(0, min(text.characterCount, 80))
            if content and content != label:
                extra += f"  [text {content!r}]"
        except NotImplementedError:
            pass
        except Exception:
            pass
        lines.append("  " * depth + f"{kind}: {label!r}{extra}")
        for child in children(node):
            if showing(child):
                visit(child, depth + 1)

    visit(root, 0)
    text = "\n".join(lines)
    if out:
        with open(out, "w") as file:
            file.write(text + "\n")
    return text


def window_title(node):
    """The title of the dialog the node is in (a window of its own), or None for the main window's nodes."""
    try:
        while node is not None:
            parent = node.parent
            if parent is not None and role(parent) == "application":
                return name(node) if role(node) == "dialog" else None
            node = parent
    except Exception:
        pass
    return None


def centre(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x + box.width // 2, box.y + box.height // 2


def share_of_colour(node, rgb, tolerance=16):
    """The share (0 to 1) of the node's box on screen that shows the colour: a picture's box shows its own
    pixels once loaded, and the grey placeholder until then."""
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pixels = subprocess.run(["import", "-window", "root", "-crop", f"{box.width}x{box.height}+{box.x}+{box.y}",
                             "-depth", "8", "rgb:-"], capture_output=True, check=True, timeout=30).stdout
    count = len(pixels) // 3
    near = sum(1 for i in range(0, count * 3, 3)
               if all(abs(pixels[i + c] - rgb[c]) <= tolerance for c in range(3)))
    return near / count if count else 0.0


def click_at(x, y, button=1):
    # No "--sync": it waits for a motion that never comes when the pointer already stands there.
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", str(button)], check=True)


def click(node, button=1):
    click_at(*centre(node), button=button)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "25", text], check=True)


def key(*names):
    subprocess.run(["xdotool", "key", "--delay", "40", *names], check=True)


def wait_for(root, role_name=None, text=None, contains=None, timeout=TIMEOUT):
    what = f"{role_name or 'a widget'} {text!r}" if text is not None else f"{role_name or 'a widget'} ~{contains!r}"
    return wait_until(lambda: next(iter(find_all(root, role_name, text, contains)), None), timeout, what)
