"""Ada replies in the group "Analytical Engine" and looks back through its history: the list of every message
(a picture, a file, her reply), the picture, the file located in the chat and the day with messages opened."""

import datetime
import os
import subprocess

import ui
from desktop import wait_until

TITLE = ("Ada looks back through the group's history: All (a picture, a file, a reply), File (locate in chat), "
         "Picture, Date (the day with messages)")

GROUP = "Analytical Engine"
CHANNEL = "chgpdev501"
QUOTED = "Meeting at four?"
REPLY = "Four suits me, I will bring the cards."
# The group's seeded picture (Grace's) and file (Alan's).
PICTURE = "Grace Hopper, [Picture]"
FILE = "engine-notes.pdf"


def shot(s, person, name):
    """A screenshot of her window beside the run's logs: what the tab showed."""
    prefix = os.path.join(person.client.folder, name)
    for path in person.client.screenshots(prefix):
        s.step(f"  screenshot {path}")


def scroll(node, notches):
    """Turns the wheel over the node's view (the list's parent: a long list reaches beyond the screen), down for
    positive notches."""
    x, y = ui.centre(node.parent)
    button = "5" if notches > 0 else "4"
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=True)
    for _ in range(abs(notches)):
        subprocess.run(["xdotool", "click", button], check=True)


def shown_rows(list_node):
    """The names of the list's rows in view."""
    return [ui.name(row) for row in ui.children(list_node) if ui.showing(row)]


class HistoryPanel:
    """The history panel on her screen: what she looks for is looked for inside it, stopping at the first match
    (the client's whole tree is slow to walk, and the input bar behind the panel has a "File" button too)."""

    TABS = ("All", "Date", "File", "Picture", "Video")

    def __init__(self, person, node):
        self.person = person
        self.node = node

    @classmethod
    def look(cls, person):
        """The panel when it shows: the node holding the five tabs side by side."""
        for date in ui.find_all(person.app, "push button", "Date"):
            names = {ui.name(n) for n in ui.children(date.parent) if ui.role(n) == "push button"}
            if names.issuperset(cls.TABS):
                return cls(person, date.parent)
        return None

    def find(self, role=None, text=None, contains=None):
        what = f"{role} {text if text is not None else contains!r} in the history panel"
        return wait_until(lambda: next((n for n in ui.walk(self.node) if ui.matches(n, role, text, contains)), None),
                          ui.TIMEOUT, what)

    def press(self, node):
        """Clicks the node once it stands still."""
        point = wait_until(lambda: self.person._standing(node), 10, "the widget to stand still")
        self.person.focus()
        ui.click_at(*point)

    def open_tab(self, name):
        self.press(next(n for n in ui.children(self.node) if ui.role(n) == "push button" and ui.name(n) == name))

    def closed(self):
        return not ui.showing(self.node)

    def month_shown(self):
        """The number the month stepper shows, between its arrows."""
        arrow = self.find("push button", "Previous month")
        return next((ui.name(n) for n in ui.children(arrow.parent) if ui.role(n) == "label"), "")


def open_history(s, ada):
    ada.says("opens the group's settings and presses Search chat history")
    if not ui.find_all(ada.app, "push button", "Search chat history"):
        ada.click("push button", "Settings")
    return ada.click_for(lambda: HistoryPanel.look(ada), "push button", "Search chat history")


def run(s):
    ada, grace = s.ada, s.grace
    ada.open_conversation(GROUP)
    ada.says(f"quotes {QUOTED!r} and replies")
    saved_before = len(s.server.requests("chatfile/save/message"))
    ada.use_message(QUOTED, "Quote")
    ada.sees("label", contains="Quote")
    ada.write(REPLY)
    ada.sees_message(REPLY)
    grace.conversation_shows(GROUP, "Four suits me")
    s.step("the reply shows under its quote; Grace's list shows it")
    wait_until(lambda: len(s.server.requests("chatfile/save/message")) > saved_before, ui.TIMEOUT,
               "the server to be asked to keep the reply's copy")
    s.step("  ok: the server was asked to keep the reply's copy")
    stored = ada.client.query(f"dev_user_{ada.client.account['id']}.db",
                              f'SELECT mType, nickName FROM "{CHANNEL}" WHERE text = ?', (REPLY,))
    s.expect(stored, [("reply", "Ada Lovelace")], "Ada's database holds her reply")

    panel = open_history(s, ada)
    ada.says("scrolls the list of every message down to her reply")
    everything = panel.find("list", "All")
    seen = []

    def reached_the_reply():
        seen.extend(name for name in shown_rows(everything) if name not in seen)
        if any(REPLY in name for name in seen):
            return True
        scroll(everything, 3)
        return False
    wait_until(reached_the_reply, ui.TIMEOUT, "the reply in the list of every message")
    for what, part in (("the picture", PICTURE), ("the file", f"[File] {FILE}"), ("the reply", REPLY)):
        row = next((name for name in seen if part in name), None)
        s.check(row is not None, f"All shows {what}: {row!r}")
    reply_row = next(name for name in seen if REPLY in name)
    s.check(reply_row.startswith("Me, ") and QUOTED in reply_row, "the reply's row names its sender and quote")
    shot(s, ada, "history-all")

    ada.says("opens the Picture tab")
    panel.open_tab("Picture")
    tile = panel.find("push button", contains=PICTURE)
    s.step(f"the picture's tile shows: {ui.name(tile)!r}")
    shot(s, ada, "history-picture")
    pictures = ada.client.query(f"dev_user_{ada.client.account['id']}.db",
                                f'SELECT nickName FROM "{CHANNEL}" WHERE mType = ?', ("image",))
    s.expect(pictures, [("Grace Hopper",)], "the group's pictures in Ada's database")
    s.check(s.server.requests("harbour.png"), "the picture came from the server")

    ada.says(f"opens the File tab, presses {FILE} with the right button and Locate to chat")
    panel.open_tab("File")
    files = panel.find("list", "File")
    row = wait_until(lambda: next((r for r in ui.children(files) if FILE in ui.name(r)), None), ui.TIMEOUT,
                     f"the row of {FILE}")
    s.step(f"the file's row: {ui.name(row)!r}")
    shot(s, ada, "history-file")
    in_view_before = any("[File]" in name and FILE in name for name in ada.messages())
    ada.focus()
    ui.click(row, button=3)
    ada.click("push button", "Locate to chat")
    wait_until(panel.closed, ui.TIMEOUT, "the history panel to close")
    located = ada.sees_message(FILE)
    s.step(f"the chat shows the file: {ui.name(located)!r}"
           + ("" if in_view_before else " (it was out of view before)"))

    panel = open_history(s, ada)
    ada.says("opens the Date tab")
    panel.open_tab("Date")
    today = datetime.date.today()
    s.expect(panel.find("push button", str(today.day)).description, "Has messages",
             f"today, the {today.day}th, says it has messages")
    shot(s, ada, "history-date")
    # The last day before this month with a message of words, by Ada's database: she steps back a month and
    # opens it, and the chat goes to the day's first message.
    rows = ada.client.query(f"dev_user_{ada.client.account['id']}.db",
                            f'SELECT timeToken, text FROM "{CHANNEL}" WHERE mType IN (?, ?, ?) ORDER BY timeToken',
                            ("text", "@", "link"))
    dated = [(datetime.datetime.fromtimestamp(int(token) / 1e7).date(), text) for token, text in rows]
    day = max(when for when, _ in dated if when < today.replace(day=1))
    # A mention's text holds a mark where each name goes: the longest piece between them is what shows.
    first = max(next(text for when, text in dated if when == day).split("~`"), key=len).strip()
    ada.says(f"steps back to {day.month}/{day.year} and opens the {day.day}th, the day of {first!r}")
    while panel.month_shown() != str(day.month):
        shown = panel.month_shown()
        panel.press(panel.find("push button", "Previous month"))
        wait_until(lambda: panel.month_shown() != shown, ui.TIMEOUT, "the month stepper to move")
    target = panel.find("push button", str(day.day))
    s.expect(target.description, "Has messages", f"the {day.day}th says it has messages")
    shot(s, ada, "history-date-older")
    panel.press(target)
    wait_until(panel.closed, ui.TIMEOUT, "the history panel to close")
    ada.sees_message(first)
    s.step(f"the history closed and the chat went back to {first!r}")
