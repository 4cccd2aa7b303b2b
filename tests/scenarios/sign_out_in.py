"""Ada writes to Grace, signs out and signs in again with her password: her conversations are all there."""

from world import ACCOUNTS

TITLE = "Ada signs out and in again with her password; her conversations and the new message are there"

TEXT = "Back in a minute, I am signing in again."


def run(s):
    ada = s.ada
    ada.open_conversation("Grace Hopper")
    ada.write(TEXT)
    ada.sees_message(TEXT)
    before = [ada.row_name(row) for row in ada.conversation_rows()]
    s.step(f"Ada's list before: {before}")

    ada.says("opens the settings and her personal information, and presses Log out")
    ada.click("check box", "Settings")
    ada.click("push button", contains="Ada Lovelace")
    ada.click("push button", "Log out")
    ada.says("confirms")
    ada.click("push button", "Confirm")

    account = ACCOUNTS["Ada Lovelace"]
    ada.says(f"signs in as {account['login']!r} with her password")
    ada.click("text", "Account")
    ada.type(account["login"])
    ada.click("password text", "")
    ada.type(account["password"])
    ada.accept_agreement()
    ada.click("push button", "Log in")

    ada.conversation_row("Grace Hopper", timeout=60)
    after = [ada.row_name(row) for row in ada.conversation_rows()]
    s.expect(sorted(after), sorted(before), "Ada's conversations after signing in again")
    ada.open_conversation("Grace Hopper")
    ada.sees_message(TEXT)
    s.step("her message to Grace is there")
    s.check(s.server.requests("login"), "the server was asked to sign her in")
