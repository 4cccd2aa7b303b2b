"""Ada writes to Grace: a contact card, a text, an emoji, a picture, a file and a link; Grace's list follows,
she reads and replies; Ada sees the reply and her messages marked read.

The desktop input bar has no card button: the card goes out from the tools panel of the newer conversation
page, which a development run opens with `--open /chat-new` (its "Business card" cell and the friend picker);
Escape leads from there to the main page. Neither layout records voice notes (no voice button, no recorder):
none is sent."""

import json
import os
import struct
import zlib

import ui

TITLE = ("Ada sends Grace a contact card, a text, an emoji, a picture, a file and a link; Grace reads and replies; "
         "read marks reach Ada")

TEXT = "Shall we meet at the loom at nine?"
EMOJI = "😀"
REPLY = "Yes, at nine by the loom."
CHANNEL = "chdev_10001_10002"
CARD = "Alan Turing"
# The picture's one colour, far from the placeholder's grey and the bubbles' purple.
PICTURE_COLOUR = (20, 170, 90)
NOTES = "Twelve cards, in order.\n"

CLIENT_ARGUMENTS = {"Ada": ("--open", "/chat-new", "--open-argument", json.dumps({"channel": CHANNEL,
                                                                                  "panel": "tools"}))}


def unread(description):
    """The badge of a conversation row's description ("3, preview, 20:46"): 0 without one."""
    first = description.split(", ", 1)[0]
    return int(first) if first.isdigit() else 0


def write_png(path, width, height, rgb):
    """A picture of one colour, as a person's own file."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def run(s):
    ada, grace = s.ada, s.grace
    # In her documents folder, typed as she would: from her home folder.
    picture, notes = "~/documents/loom.png", "~/documents/loom-notes.txt"
    write_png(os.path.join(ada.client.folder, "documents", "loom.png"), 160, 120, PICTURE_COLOUR)
    with open(os.path.join(ada.client.folder, "documents", "loom-notes.txt"), "w") as out:
        out.write(NOTES)
    # A page of the development server: a link of this machine.
    link = s.server.origin + "/dev/pages/loom-cards"
    before = unread(grace.conversation_description("Ada Lovelace"))
    rail_before = int(grace.rail_count() or 0)
    s.step(f"Grace's row of Ada shows {before} unread, her rail {rail_before}")

    ada.says(f"presses Business card in the tools panel, picks {CARD} and presses Send")
    ada.click("push button", "Business card")
    ada.click("label", CARD)
    ada.sees("label", "Send to ")
    ada.click("push button", "Send")
    ada.sees_no("label", "Send to ")
    grace.conversation_shows("Ada Lovelace", "[Contact card]")
    s.step(f"Grace's list shows the card: {grace.conversation_description('Ada Lovelace')!r}")

    ada.says("clicks the page's title and presses Escape: the main page shows")
    ada.click("label", "Grace Hopper")
    ada.press("Escape")
    ada.sees("check box", "Messages")
    ada.open_conversation("Grace Hopper")
    sent = [("[Contact card]", f"[Contact card], {CARD}")]
    for kind in (TEXT, EMOJI, picture, notes, link):
        if kind == EMOJI:
            ada.says(f"opens the emoji panel, picks {EMOJI} and presses Enter")
            ada.click(text="Emoji")
            ada.click(text=EMOJI)
            ada.click("text", "Write a message")
            ada.press("Return")
            shown = preview = EMOJI
        elif kind == picture:
            ada.sends_file(picture)
            shown = preview = "[Picture]"
        elif kind == notes:
            ada.sends_file(notes)
            preview = "[File]"
            shown = f"[File], loom-notes.txt, {len(NOTES)}.00 B"
        else:
            ada.write(kind)
            shown = preview = kind
        ada.sees_newest_message(shown)
        s.step(f"Ada sees {shown!r} as the newest message of her conversation")
        grace.conversation_shows("Ada Lovelace", preview)
        s.step(f"Grace's list shows {preview!r} as Ada's last message: "
               f"{grace.conversation_description('Ada Lovelace')!r}")
        sent.append((preview, shown))
    s.expect_soon(lambda: unread(grace.conversation_description("Ada Lovelace")), before + len(sent),
                  "Grace's badge of Ada")
    s.expect_soon(lambda: int(grace.rail_count() or 0), rail_before + len(sent), "Grace's rail total")

    grace.open_conversation("Ada Lovelace")
    seen = []
    # Newest first: the older ones are further up the list.
    for _, shown in reversed(sent):
        row = grace.scrolls_to_message(shown)
        seen.insert(0, ui.name(row))
        if shown == "[Picture]":
            # Loaded from the server: the box shows the picture's own colour, not the grey placeholder.
            s.expect_soon(lambda: ui.share_of_colour(row, PICTURE_COLOUR) > 0.5, True,
                          "Grace's picture box shows the picture")
    s.step(f"Grace sees the {len(sent)} messages in her conversation: {seen}")
    grace.conversation_shows("Ada Lovelace", link)
    s.expect_soon(lambda: unread(grace.conversation_description("Ada Lovelace")), 0,
                  "Grace's badge of Ada once she reads")

    grace.write(REPLY)
    ada.sees_message(REPLY)
    s.step("Ada sees Grace's reply")

    # Grace read the conversation: Ada's own rows turn to read (the newest ones, in view).
    for text in (sent[-2][1], link):
        ada.sees_message_marked(text, "Read")
    s.step("Ada's messages show the read mark")

    stored = grace.client.stored_messages(CHANNEL)
    ada_sent = [(text, kind) for text, kind, _, sender in stored if sender == "Ada Lovelace"]
    s.check(any(text == TEXT for text, _ in ada_sent), "Grace's database holds Ada's text")
    # A link typed in the box goes out as a text: the receiving rows tell it by its address.
    s.check(any(text == link and kind == "text" for text, kind in ada_sent), "and her link")
    s.check({"card", "image", "file"} <= {kind for _, kind in ada_sent}, "and her card, picture and file")
    s.check(any(text == REPLY and read == 1 for text, _, read, _ in ada.client.stored_messages(CHANNEL)),
            "Ada's database holds Grace's reply, read")
    s.step(f"the server's request log: {len(s.server.requests())} requests")

