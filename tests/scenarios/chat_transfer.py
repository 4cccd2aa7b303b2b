"""Ada sends Grace money in their conversation with her payment password; Grace collects it; both wallets'
balances and bills follow.

The desktop's input bar offers no money cell (the newer layout's tools panel does): Ada's client opens their
conversation and its transfer page the development run's way, "--open transfer:<channel>", which goes the
cell's road, so the transfer message leaves through the open conversation."""

import ui

TITLE = "Ada transfers 25.00 to Grace in their chat with her PIN; Grace collects it; both balances and bills follow"

CHANNEL = "chdev_10001_10002"
CLIENT_ARGUMENTS = {"Ada": ["--open", "transfer:" + CHANNEL]}
# Ada starts with a payment password as the others do; the login lets both use the wallet.
SERVER_ARGUMENTS = ("--payment-passwords",)
ENVIRONMENT = {"MURVEL_DEV_OPEN_WALLET": "1"}

AMOUNT = "25"
PIN = "123456"
# The development server's seeded balance, as the wallet shows it.
SEEDED_BALANCE = "12345.5"


def balance(person):
    """Opens her wallet from the settings and reads the available balance."""
    person.click("check box", "Settings")
    person.click("push button", "Wallet")
    person.sees("label", "Available balance")
    labels = [ui.name(n) for n in ui.find_all(person.app, "label")]
    return labels[labels.index("Available balance") + 1]


def wallet_balance_soon(s, person, expected):
    s.expect_soon(lambda: balance(person), expected, f"{person.first_name}'s available balance")


def bill_rows(person):
    """Opens the bills from her wallet and answers the texts of the first rows, top to bottom."""
    person.click("push button", "Bills")
    person.sees("label", contains="Order number")
    labels = [ui.name(n) for n in ui.find_all(person.app, "label")]
    return labels[len(labels) - labels[::-1].index("Bills"):]


def enter_pin(person):
    person.says("types her payment password and presses OK")
    person.click("password text", "")
    person.type(PIN)
    person.click("push button", "OK")


def run(s):
    ada, grace = s.ada, s.grace
    wallet_balance_soon(s, grace, SEEDED_BALANCE)
    s.step("Grace's wallet shows the seeded balance")
    grace.click("check box", "Messages")

    ada.sees("label", "Transfer to Grace Hopper")
    ada.says(f"types {AMOUNT} on the transfer page of her conversation with Grace and presses Confirm")
    ada.fill(AMOUNT)
    ada.sees("label", "26.13")
    ada.click("push button", "Confirm")
    ada.sees("label", "Enter security password")
    enter_pin(ada)
    ada.sees("label", "Waiting for Grace Hopper to confirm")
    s.step("Ada's result pane waits for Grace")
    s.check(s.server.requests("payment/wallet/check/password"), "the server checked Ada's payment password")
    s.check(s.server.requests("payment/trade/chat/create/order"), "and created the chat order")
    ada.click("push button", "Done")
    ada.sees_message("Transfer, 25.0")

    grace.conversation_shows("Ada Lovelace", "[Transfer]")
    s.step("Grace's list shows the transfer as Ada's last message")
    grace.open_conversation("Ada Lovelace")
    card = grace.sees_message("Please collect, 25.0")
    grace.says("presses the transfer card")
    grace.focus()
    ui.click(card)
    grace.sees("label", "Please collect this transfer")
    grace.click("push button", "Request")
    enter_pin(grace)
    grace.sees("label", "Collected")
    s.step("Grace's collection pane shows the transfer collected")
    s.check(s.server.requests("payment/trade/chat/confirm/order"), "the server confirmed the order")
    grace.click("push button", "Done")

    wallet_balance_soon(s, grace, "12370.5")
    wallet_balance_soon(s, ada, "12320.5")
    s.step("Grace's balance rose by the amount, Ada's fell by it")
    for person in (ada, grace):
        rows = bill_rows(person)
        s.step(f"{person.first_name}'s bills begin with {rows[:4]!r}")
        s.expect((rows[0], rows[1].startswith("Order number BL"), rows[3]), ("Completed", True, "25.0"),
                 f"{person.first_name}'s newest bill: the collected transfer")
    s.check(any(kind == "transfer" for _, kind, _, _ in grace.client.stored_messages(CHANNEL)),
            "Grace's database holds the transfer message")
