"""Ada writes to Grace, signs out and signs in again: her conversations and the new message are all there.

The desktop client signs in by a confirmation on the phone (or its QR code); the development server plays
Ada's phone and approves the sign-in it is asked for (--approve-scan-login-after)."""

TITLE = "Ada signs out and in again; her conversations and the new message are there"

SERVER_ARGUMENTS = ["--approve-scan-login-after", "1"]

TEXT = "Back in a minute, I am signing in again."


def run(s):
    ada = s.ada
    ada.open_conversation("Grace Hopper")
    ada.write(TEXT)
    ada.sees_message(TEXT)
    before = sorted(ada.conversation_names())
    s.step(f"Ada's list before: {before}")

    ada.says("opens the settings and her personal information, and presses Log out")
    ada.click("check box", "Settings")
    ada.click("push button", contains="IM: ")
    ada.click("push button", "Log out")
    ada.sees("label", "Are you sure you want to sign out?")
    ada.says("confirms")
    ada.click("push button", "Confirm")
    ada.sees("push button", "Switch account")
    ada.sees_no("label", "Are you sure you want to sign out?", timeout=5)
    s.step("the sign-in page shows her name, and the confirmation is gone")

    ada.says("presses Sign in; her phone (the development server) approves")
    ada.click("push button", "Sign in")
    ada.conversation_row("Grace Hopper", timeout=60)
    s.expect_soon(lambda: sorted(ada.conversation_names()), before, "Ada's conversations after signing in again")
    ada.open_conversation("Grace Hopper")
    ada.sees_message(TEXT)
    s.step("her message to Grace is there")
    s.check(any(t == TEXT for t, _, _, _ in ada.client.stored_messages("chdev_10001_10002")),
            "and in her database")
