"""Ada writes to Grace: a text, an emoji and a link; Grace's list follows, she reads and replies; Ada sees the
reply and her messages marked read."""

TITLE = "Ada sends Grace a text, an emoji and a link; Grace reads and replies; read marks reach Ada"

TEXT = "Shall we meet at the loom at nine?"
EMOJI = "😀"
REPLY = "Yes, at nine by the loom."
CHANNEL = "chdev_10001_10002"


def unread(description):
    """The badge of a conversation row's description ("3, preview, 20:46"): 0 without one."""
    first = description.split(", ", 1)[0]
    return int(first) if first.isdigit() else 0


def run(s):
    ada, grace = s.ada, s.grace
    # A page of the development server: a link of this machine.
    link = s.server.origin + "/dev/pages/loom-cards"
    before = unread(grace.conversation_description("Ada Lovelace"))
    rail_before = int(grace.rail_count() or 0)
    s.step(f"Grace's row of Ada shows {before} unread, her rail {rail_before}")

    ada.open_conversation("Grace Hopper")
    for text in (TEXT, EMOJI, link):
        if text == EMOJI:
            ada.says(f"opens the emoji panel, picks {EMOJI} and presses Enter")
            ada.click(text="Emoji")
            ada.click(text=EMOJI)
            ada.click("text", "Write a message")
            ada.press("Return")
        else:
            ada.write(text)
        ada.sees_message(text)
        s.step(f"Ada sees {text!r} in her conversation")
        grace.conversation_shows("Ada Lovelace", text)
        s.step(f"Grace's list shows {text!r} as Ada's last message: {grace.conversation_description('Ada Lovelace')!r}")
    s.expect_soon(lambda: unread(grace.conversation_description("Ada Lovelace")), before + 3, "Grace's badge of Ada")
    s.expect_soon(lambda: int(grace.rail_count() or 0), rail_before + 3, "Grace's rail total")

    grace.open_conversation("Ada Lovelace")
    for text in (TEXT, EMOJI, link):
        grace.sees_message(text)
    s.step("Grace sees the three messages in her conversation")
    grace.conversation_shows("Ada Lovelace", link)
    s.expect_soon(lambda: unread(grace.conversation_description("Ada Lovelace")), 0,
                  "Grace's badge of Ada once she reads")

    grace.write(REPLY)
    ada.sees_message(REPLY)
    s.step("Ada sees Grace's reply")

    # Grace read the conversation: Ada's own rows turn to read.
    for text in (TEXT, link):
        ada.sees_message_marked(text, "Read")
    s.step("Ada's messages show the read mark")

    stored = grace.client.stored_messages(CHANNEL)
    s.check(any(text == TEXT and sender == "Ada Lovelace" for text, _, _, sender in stored),
            "Grace's database holds Ada's text")
    # A link typed in the box goes out as a text: the receiving rows tell it by its address.
    s.check(any(text == link and kind == "text" for text, kind, _, _ in stored), "and her link")
    s.check(any(text == REPLY and read == 1 for text, _, read, _ in ada.client.stored_messages(CHANNEL)),
            "Ada's database holds Grace's reply, read")
    s.step(f"the server's request log: {len(s.server.requests())} requests")
