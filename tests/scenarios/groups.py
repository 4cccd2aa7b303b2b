"""Ada makes a group with Grace and Alan, renames and mutes it; Grace sees it under its new name and leaves it."""

import ui
from desktop import wait_until

TITLE = ("Ada creates a group with Grace and Alan, renames and mutes it; Grace sees its name and leaves; both "
         "lists follow")

DEFAULT_NAME = "Grace Hopper,Alan Turing,Ada Lovelace"
NEW_NAME = "Loom Club"


def text_of(node):
    try:
        text = node.queryText()
        return text.getText(0, text.characterCount)
    except Exception:
        return ""


def run(s):
    ada, grace = s.ada, s.grace
    ada.says("presses New group, ticks Grace Hopper and Alan Turing and presses Create")
    ada.click("push button", "New group")
    ada.click("push button", "Grace Hopper")
    ada.click("push button", "Alan Turing")
    ada.sees("label", "2 Contacts")
    ada.click("push button", "Create")
    ada.sees_message("You invited [Grace Hopper, Alan Turing] to join the group chat")
    grace.conversation_row(DEFAULT_NAME)
    s.step("the group opens at Ada's and shows in Grace's list, named by its members")

    ada.says(f"opens the group's settings and renames it {NEW_NAME!r}")
    ada.click("push button", "Settings")
    ada.sees("label", "Group name")
    field = next(n for n in ui.find_all(ada.app, "text") if text_of(n) == DEFAULT_NAME)
    ada.focus()
    ui.click(field)
    ada.press("End", "shift+Home", "BackSpace")
    ada.type(NEW_NAME)
    ada.press("Return")
    ada.sees_message(f"You changed the group name to {NEW_NAME}")
    ada.conversation_row(NEW_NAME)
    grace.conversation_row(NEW_NAME)
    s.step("both lists show the new name")
    s.check(s.server.requests("group"), "the server was asked about the group")

    ada.says("switches Mute notifications on in the group's settings")
    switch = ada.find("check box", "Mute notifications")
    s.check(not ui.has_state(switch, "checked"), "the switch starts off")
    ada.click("check box", "Mute notifications")
    wait_until(lambda: ui.has_state(ada.find("check box", "Mute notifications"), "checked"), ui.TIMEOUT,
               "the switch to turn on")
    ada.conversation_shows(NEW_NAME, "Muted")
    s.step(f"Ada's row of the group is marked muted: {ada.conversation_description(NEW_NAME)!r}")
    s.check("Muted" not in grace.conversation_description(NEW_NAME), "Grace's row is not: the mute is Ada's own")

    grace.open_conversation(NEW_NAME)
    grace.says("opens the group's settings, presses Leave the group and confirms")
    grace.click("push button", "Settings")
    grace.click("push button", "Leave the group")
    grace.sees("label", contains="Leave this group?")
    grace.click("push button", "Confirm")
    grace.sees_no("list item", NEW_NAME)
    s.step("the group is gone from Grace's list")
    ada.conversation_row(NEW_NAME)
    s.step("Ada's list keeps it")
