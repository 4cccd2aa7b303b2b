"""Ada sets a lock code, the app locks, a wrong code meets the back-off, the right code lets her in.

The desktop client locks itself only when its window comes back after being hidden longer than the chosen
delay (a minute at least); the scenario opens the lock pages the development run's way ("--open <route>"):
the lock offer at the start, and the lock screen after a restart."""

import ui

TITLE = "The app lock: set a code, lock, wrong codes and their back-off, the right code"

CLIENT_ARGUMENTS = {"Ada": ["--open", "/passwordLockOpen"]}

CODE = "1357"
WRONG = "0000"


def enter(person, code):
    person.says(f"types {code} on the keypad")
    for digit in code:
        person.click("push button", digit)


def run(s):
    ada = s.ada
    ada.click("push button", "Enable password lock")
    ada.sees("label", "Set up a password lock")
    enter(ada, CODE)
    ada.sees("label", "Please re-enter your lock code")
    enter(ada, CODE)
    ada.sees("push button", "Disable lock code")
    s.step("the lock settings show: the code is set")
    s.check(s.server.requests("create/screen_passord"), "the server was told the new code")

    ada.says("restarts her client on the lock screen")
    ada.client.stop()
    ada.client.start(["--open", "/screen_lock"])
    ada.sees("label", "Unlock to use IM")
    for attempt in (1, 2):
        enter(ada, WRONG)
        ada.sees("label", "Incorrect input, please re-enter")
        s.step(f"wrong code {attempt}: the lock screen asks again")
    enter(ada, WRONG)
    ada.sees("label", contains="Too many attempts")
    s.step("the third wrong code blocks the keypad for a while")
    ada.sees("label", "Unlock to use IM", timeout=30)
    s.step("the block ends")
    enter(ada, CODE)
    ada.sees_no("label", "Unlock to use IM")
    ada.conversation_row("Grace Hopper")
    s.step("the right code opens the main page")
    s.check(not ui.find_all(ada.app, "label", "not signed in"), "no toast says she is not signed in")
