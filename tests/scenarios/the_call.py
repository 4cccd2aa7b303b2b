"""Ada calls Grace from the conversation's input bar; Grace answers on the banner; each hears the other's tone;
Ada mutes and unmutes, shares her screen (Grace's share view follows), and hangs up: both leave the room."""

from desktop import wait_until

TITLE = ("Ada calls Grace, Grace answers on the banner; each hears the other's tone; Ada mutes, unmutes, shares "
         "her screen and hangs up")

# The media server and the clients meet in the server's own network namespace (its call network).
SERVER_ARGUMENTS = ("--call-network",)
# Each client has a sound server of her own whose microphone carries her tone.
SOUNDS = {"Ada": 440, "Grace": 880}
TOLERANCE = 10


def hears(s, person, frequency, timeout=40):
    """Waits until her speaker plays the tone (recorded a second at a time)."""
    heard = []

    def tone():
        heard.append(person.client.heard_frequency(1))
        return heard[-1] is not None and abs(heard[-1] - frequency) <= TOLERANCE
    try:
        wait_until(tone, timeout, f"{person.first_name}'s speaker to play {frequency} Hz", interval=0)
    except TimeoutError:
        raise AssertionError(f"{person.first_name}'s speaker: expected {frequency} Hz, heard {heard[-3:]}")
    s.step(f"  ok: {person.first_name}'s speaker plays {heard[-1]} Hz")


def hears_no(s, person, frequency, timeout=40):
    """Waits until her speaker no longer plays the tone (silence, or the tone gone)."""
    heard = []

    def gone():
        heard.append(person.client.heard_frequency(1))
        return heard[-1] is None or abs(heard[-1] - frequency) > TOLERANCE
    try:
        wait_until(gone, timeout, f"{person.first_name}'s speaker to stop playing {frequency} Hz", interval=0)
    except TimeoutError:
        raise AssertionError(f"{person.first_name}'s speaker still plays {frequency} Hz: {heard[-3:]}")
    s.step(f"  ok: {person.first_name}'s speaker no longer plays {frequency} Hz ({heard[-1] or 'silent'})")


def run(s):
    ada, grace = s.ada, s.grace
    ada.open_conversation("Grace Hopper")
    ada.says("presses Voice call in the input bar")
    ada.click("push button", "Voice call")
    ada.sees("push button", "Hang up")
    s.step("Ada's room page opens, ringing")

    grace.says("presses Answer on the call's banner")
    grace.click("push button", "Answer")
    grace.sees("push button", "Hang up")
    # Everyone joins a room with the microphone off.
    ada.sees("push button", "Unmute")
    grace.sees("push button", "Unmute")
    s.step("both are in the room, their microphones off")
    hears_no(s, grace, SOUNDS["Ada"])

    for person in (ada, grace):
        person.says("presses Unmute")
        person.click("push button", "Unmute")
        person.sees("push button", "Mute")
    hears(s, grace, SOUNDS["Ada"])
    hears(s, ada, SOUNDS["Grace"])

    ada.says("presses Mute")
    ada.click("push button", "Mute")
    ada.sees("push button", "Unmute")
    hears_no(s, grace, SOUNDS["Ada"])
    ada.says("presses Unmute")
    ada.click("push button", "Unmute")
    ada.sees("push button", "Mute")
    hears(s, grace, SOUNDS["Ada"])

    ada.says("presses Share screen and confirms the screen")
    ada.click("push button", "Share screen")
    ada.sees("label", "Share your screen")
    ada.click("push button", "Confirm")
    ada.sees("push button", "Stop sharing")
    # The share view of the one who does not share carries its full-screen button.
    grace.sees("push button", "Full screen")
    s.step("Grace's room shows Ada's share")
    ada.says("presses Stop sharing and confirms")
    ada.click("push button", "Stop sharing")
    ada.sees("label", "End screen sharing")
    ada.click("push button", "Confirm")
    ada.sees("push button", "Share screen")
    grace.sees_no("push button", "Full screen")
    s.step("Grace's share view goes with the share")

    ada.says("presses Hang up")
    ada.click("push button", "Hang up")
    ada.sees_no("push button", "Hang up")
    grace.sees_no("push button", "Hang up")
    ada.find("text", "Write a message")
    s.step("both have left the room")
    s.expect(len(s.server.requests("/channel/create/room")), 1, "rooms Ada asked the server for")
    s.expect(len(s.server.requests("/channel/join/room")), 2, "joins the server was asked for")
    s.expect(len(s.server.requests("/channel/create/share/screen")), 1, "shares asked for")
    s.expect(len(s.server.requests("/channel/close/share/screen")), 1, "shares ended")
    s.check(s.server.requests("/channel/leave/room"), "Ada's hang-up reached the server")
