"""What a person does with her client, in the words of the scenarios: open a conversation, write, read."""

import subprocess
import time

import ui
from desktop import wait_until


class Person:
    def __init__(self, client, log):
        self.client = client
        self.name = client.person
        self.first_name = client.first_name
        self._log = log

    @property
    def app(self):
        return self.client.app

    def says(self, text):
        self._log(f"{self.first_name}: {text}")

    # Finding what shows.
    def find(self, role=None, text=None, contains=None, timeout=ui.TIMEOUT):
        return ui.wait_for(self.app, role, text, contains, timeout)

    def sees(self, role=None, text=None, contains=None, timeout=ui.TIMEOUT):
        self.find(role, text, contains, timeout)

    def sees_no(self, role=None, text=None, contains=None, timeout=ui.TIMEOUT):
        wait_until(lambda: not ui.find_all(self.app, role, text, contains), timeout,
                   f"{role or 'a widget'} {text or contains!r} to go in {self.first_name}'s window")

    def click(self, role=None, text=None, contains=None, timeout=ui.TIMEOUT):
        # A list rebuilt between finding a row and clicking it leaves the found node without a place on the
        # screen: find it again. A page still sliding in moves its buttons: the click waits until the node
        # stands still.
        for attempt in range(3):
            node = self.find(role, text, contains, timeout)
            try:
                point = wait_until(lambda: self._standing(node), 10, "the widget to stand still")
            except Exception:
                if attempt == 2:
                    raise
                time.sleep(0.3)
                continue
            self.focus(ui.window_title(node))
            ui.click_at(*point)
            return node

    def click_for(self, result, role=None, text=None, contains=None):
        """Clicks until result() answers (a click that lands while an overlay is still leaving is lost)."""
        for attempt in range(3):
            self.click(role, text, contains)
            try:
                return wait_until(result, 5 if attempt < 2 else ui.TIMEOUT, f"what {text or contains!r} brings")
            except TimeoutError:
                if attempt == 2 or not ui.find_all(self.app, role, text, contains):
                    raise

    @staticmethod
    def _standing(node):
        """The node's centre once two looks a moment apart find it in the same place."""
        first = ui.centre(node)
        time.sleep(0.1)
        return first if ui.centre(node) == first else None

    def focus(self, title=None):
        """Gives the client's main window, or its window of that title (a dialog of its own, such as the file
        dialog), the keyboard: there is no window manager to do it on a click."""
        windows = (title and self.client.windows(title)) or self.client.windows()
        if windows:
            subprocess.run(["xdotool", "windowfocus", "--sync", windows[0]], check=False,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def type(self, text):
        ui.type_text(text)

    def fill(self, typed, role="text", text=""):
        """Clicks an input and types into it until it holds the text: keys sent while a page still slides in
        reach the page going away, so the input is found and filled again (all of it replaced)."""
        for attempt in range(3):
            node = self.click(role, text)
            if attempt:
                self.press("ctrl+a")
            self.type(typed)
            try:
                return wait_until(lambda: typed in ui.text_of(node), 5, f"the input to hold {typed!r}")
            except Exception:
                if attempt == 2:
                    raise

    def press(self, *keys):
        ui.key(*keys)

    # The conversation list.
    def conversation_list(self, timeout=ui.TIMEOUT):
        # The list beside the message list ("Messages").
        return wait_until(lambda: next((n for n in ui.find_all(self.app, "list") if ui.name(n) != "Messages"), None),
                          timeout, f"{self.first_name}'s conversation list")

    def conversation_row(self, name, timeout=ui.TIMEOUT):
        return ui.wait_for(self.conversation_list(timeout), "list item", name, timeout=timeout)

    def conversation_shows(self, name, contains, timeout=ui.TIMEOUT):
        """Waits until the conversation's row in the list shows the text (badge, preview or time)."""
        return wait_until(lambda: contains in (self.conversation_row(name, 2).description or ""), timeout,
                          f"{self.first_name}'s row of {name} to show {contains!r}")

    def conversation_names(self):
        return [ui.name(row) for row in ui.children(self.conversation_list())]

    def conversation_description(self, name):
        return self.conversation_row(name).description or ""

    def open_conversation(self, name):
        self.says(f"opens her conversation with {name}")
        self.click("list item", name)
        # The conversation's title shows in the page's head.
        self.find("label", name)
        self.find("text", "Write a message")

    # The open conversation.
    def _message_list(self):
        return self.find("list", "Messages")

    def messages(self):
        """The names of the message rows in view, top to bottom."""
        return [ui.name(row) for row in ui.children(self._message_list())]

    def sees_message(self, contains, timeout=ui.TIMEOUT):
        """Waits for a message row holding the text; answers the row (the oldest such row in view)."""
        def found():
            for row in ui.children(self._message_list()):
                if contains in ui.name(row):
                    return row
            return None
        return wait_until(found, timeout, f"a message {contains!r} in {self.first_name}'s conversation")

    def scrolls_to_message(self, contains, timeout=ui.TIMEOUT):
        """Turns the mouse wheel over the message list, towards older messages, until a row in view holds the
        text; answers the newest such row."""
        def found():
            messages = self._message_list()
            for row in reversed(ui.children(messages)):
                if contains in ui.name(row):
                    return row
            x, y = ui.centre(messages)
            self.focus()
            subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "4"], check=True)
            return None
        return wait_until(found, timeout, f"a message {contains!r} in {self.first_name}'s conversation",
                          interval=0.3)

    def sees_newest_message(self, contains, timeout=ui.TIMEOUT):
        """Waits until the newest message row holds the text (older rows may hold it too); answers the row."""
        def found():
            rows = ui.children(self._message_list())
            return rows[-1] if rows and contains in ui.name(rows[-1]) else None
        return wait_until(found, timeout, f"the newest message of {self.first_name}'s conversation to hold {contains!r}")

    def sees_no_message(self, contains, timeout=ui.TIMEOUT):
        wait_until(lambda: not any(contains in ui.name(row) for row in ui.children(self._message_list())),
                   timeout, f"the message {contains!r} to go from {self.first_name}'s conversation")

    def use_message(self, contains, action):
        """Opens the message's menu (a right click on it) and picks the action."""
        row = self.sees_message(contains)
        self.focus()
        ui.click(row, button=3)
        self.click("push button", action)

    def delete_for_both(self):
        """Confirms the deletion the message menu asked about."""
        self.sees("label", contains="Delete the messages with")
        self.click("push button", "Delete")

    def forward_to(self, name):
        """Ticks the conversation in the forward dialog and sends."""
        self.sees("label", "Send to ")
        self.click("push button", name)
        self.click("push button", contains="Send")
        self.sees_no("label", "Send to ")

    def sees_message_marked(self, contains, description, timeout=ui.TIMEOUT):
        """Waits until the message row holding the text is described so (its send mark: "Sent", "Read")."""
        return wait_until(lambda: (self.sees_message(contains, 2).description or "") == description, timeout,
                          f"{self.first_name}'s message {contains!r} to be marked {description!r}")

    def write(self, text):
        """Types into the input box and sends with Enter."""
        self.says(f"writes {text!r} and presses Enter")
        self.click("text", "Write a message")
        self.type(text)
        self.press("Return")

    def sends_file(self, path):
        """Presses the input bar's File button, types the path into the file dialog, presses Open and then Send
        in the dialog that lists the file (a picture goes out as a picture)."""
        self.says(f"presses File, types {path} into the file dialog and presses Open, then Send")
        self.click("push button", "File")
        self.fill(path, "text", "File name:")
        # The file name's completer offers the file in a popup over the dialog, which takes the first click:
        # Enter takes its offer (or, with no popup yet, opens the file at once).
        self.press("Return")
        if ui.find_all(self.app, "dialog", "File"):
            self.click_for(lambda: not ui.find_all(self.app, "dialog", "File"), "push button", "Open")
        self.sees("label", "Send to:")
        self.click("push button", contains="Send(")
        self.sees_no("label", "Send to:")

    def rail_count(self):
        """The count on the rail's Messages destination ('' without a badge)."""
        return self.find("check box", "Messages").description or ""
