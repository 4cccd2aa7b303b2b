"""Ada replies to, edits, pins, forwards and deletes messages she sent in this run; Grace sees each change."""

TITLE = "Ada replies to, edits, pins, forwards (to Alan Turing) and deletes messages; Grace sees each change"

FIRST = "The engine needs twelve cards."
EDITED = "The engine needs thirteen cards."
REPLY = "Make that thirteen, to close the loop."
DOOMED = "Ignore this one, wrong window."


def run(s):
    ada, grace = s.ada, s.grace
    ada.open_conversation("Grace Hopper")
    grace.open_conversation("Ada Lovelace")
    for text in (FIRST, DOOMED):
        ada.write(text)
        grace.sees_message(text)

    ada.says("replies to her first message")
    ada.use_message(FIRST, "Quote")
    ada.sees("label", f"Quote：{ada.name}")
    ada.write(REPLY)
    quoted = f"Quote：{ada.name}, {FIRST}, {REPLY}"
    ada.sees_message(quoted)
    grace.sees_message(quoted)
    s.step("both conversations show the reply under its quote")

    ada.says("edits her first message")
    ada.use_message(FIRST, "Edit")
    ada.click("text", "Write a message")
    # Not Ctrl+A: after a Control key the box takes the next Enter as a line break.
    ada.press("End", "shift+Home", "BackSpace")
    ada.write(EDITED)
    ada.sees_message(f"{EDITED}, Edited")
    grace.sees_message(f"{EDITED}, Edited")
    s.step("both show the new text, marked edited")

    ada.says("deletes the message sent by mistake, for both")
    ada.use_message(DOOMED, "Delete")
    ada.delete_for_both()
    ada.sees_no_message(DOOMED)
    grace.sees_no_message(DOOMED)
    s.step("the message is gone on both sides")

    ada.says("forwards the edited message to Alan Turing")
    ada.use_message(EDITED, "Forward")
    ada.forward_to("Alan Turing")
    ada.open_conversation("Alan Turing")
    ada.sees_message(EDITED)
    s.step("Ada's conversation with Alan shows the forwarded message")

    ada.says("opens Grace's conversation again and pins her reply")
    ada.open_conversation("Grace Hopper")
    ada.use_message(REPLY, "Pin")
    ada.sees("label", REPLY)
    grace.sees("label", REPLY)
    s.step("both pin banners show the pinned text")
