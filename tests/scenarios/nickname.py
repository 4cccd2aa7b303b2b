"""Ada changes her nickname in the settings and writes to Grace; her own page, Grace's list and Grace's
conversation follow."""

TITLE = "Ada changes her nickname; Grace's list and conversation show the new name"

NEW_NAME = "Ada King"
GREETING = "I go by my married name now."


def run(s):
    ada, grace = s.ada, s.grace
    grace.conversation_row("Ada Lovelace")
    grace.open_conversation("Ada Lovelace")

    ada.says("opens the settings, her personal information and the nickname")
    ada.click("check box", "Settings")
    ada.click("push button", contains="IM: ")
    ada.click("push button", contains="Nickname")
    ada.sees("label", "Change nickname")
    ada.says(f"clears the field, types {NEW_NAME!r} and presses Complete")
    ada.click("text", "")
    ada.press("ctrl+a", "BackSpace")
    ada.type(NEW_NAME)
    ada.click("push button", "Complete")
    ada.sees("push button", f"Nickname {NEW_NAME}")
    ada.sees("label", NEW_NAME)
    s.step("Ada's personal information and settings head show the new name")
    s.check(any("usercenter" in path and "nick" in path.lower() for path in s.server.requests())
            or any("update" in path for path in s.server.requests("usercenter")),
            "the server was asked to change the nickname")

    # The name travels with her messages: the next one renames her conversation at Grace's.
    ada.click("check box", "Messages")
    ada.open_conversation("Grace Hopper")
    ada.write(GREETING)
    grace.sees_message(GREETING)
    grace.conversation_row(NEW_NAME)
    s.step("Grace's list shows Ada's new name")
    grace.sees("label", NEW_NAME)
    s.step("Grace's open conversation's title shows it too")
