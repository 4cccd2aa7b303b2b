"""Ada asks her club for a top-up: from the flow's first page (the member picker) through the amount and the
confirmation to the order's detail, then the order list, where the new order leads.

Grace Hopper is the development server's club towards Ada ("Harbour Club"). The desktop's input bar offers no
top-up entry (the newer layout's tools panel does): Ada's client opens the flow's first page the development
run's way, "--open /TopUpSelectMember" with their conversation as the partner."""

import json

import ui

TITLE = "A club top-up: member, amount, confirmation, the order's detail and the order list"

PARTNER = {"friendModel": {"userId": 10002, "nickName": "Grace Hopper", "chatChannelName": "chdev_10001_10002"}}
CLIENT_ARGUMENTS = {"Ada": ["--open", "/TopUpSelectMember", "--open-argument", json.dumps(PARTNER)]}

MEMBER = "Marco Rossi"
AMOUNT = "150"
SEND = "Send to the club for confirmation"


def labels(person):
    return [ui.name(n) for n in ui.find_all(person.app, "label")]


def sees_order_detail(s, person):
    person.sees("label", "Purchase details")
    person.sees("label", "Waiting for the club to pay")
    shown = labels(person)
    s.expect((f"{MEMBER}(ID:70000601)" in shown, shown[shown.index("Top-up amount") + 1]), (True, AMOUNT),
             "the detail names the member and the amount")


def run(s):
    ada = s.ada
    ada.sees("label", "Harbour Club")
    ada.says(f"ticks {MEMBER} among the members she manages and presses Next")
    ada.click("push button", contains=f"{MEMBER} ID:")
    ada.click_for(lambda: ui.find_all(ada.app, "label", "Top-up amount"), "push button", "Next")
    ada.says(f"types {AMOUNT} and asks the club to confirm")
    ada.fill(AMOUNT)
    ada.sees("label", contains="2.25")
    s.step("the amount page shows the service fee of 1.5 %: 2.25")
    ada.click("push button", SEND)
    ada.sees("label", "Confirm the details")
    ada.sees("label", f"{AMOUNT} UC")
    ada.says("checks the details and sends them")
    ada.focus()
    ui.click(ui.find_all(ada.app, "push button", SEND)[-1])
    ada.sees("label", "Top-up request sent")
    s.check(len(s.server.requests("payment/trade/chat/create/pre_pay_order")) == 1, "the server made one club order")

    ada.click_for(lambda: ui.find_all(ada.app, "label", "Purchase details"), "push button", "View the order")
    sees_order_detail(s, ada)
    s.step("the order's detail waits for the club to pay")

    ada.says("goes back and opens the club orders")
    ada.click_for(lambda: ui.find_all(ada.app, "label", "Top-up request sent"), "push button", "Back")
    ada.click_for(lambda: ui.find_all(ada.app, "label", "Club orders"), "push button", "Records")
    first = ada.find("push button", contains="Order number")
    s.step(f"the first order card: {ui.name(first)!r}")
    s.check(ui.name(first).startswith("Waiting for payment")
            and f"{AMOUNT}.0 Top-up amount" in ui.name(first) and MEMBER in ui.name(first),
            "the new order leads the list, waiting for payment, with its amount and member")
    s.check(s.server.requests("payment/trade/chat/pre_pay_order/list"), "the list was asked of the server")

    ada.says("opens the first order's details")
    ada.focus()
    ui.click(ui.find_all(first, "push button", "Details")[0])
    sees_order_detail(s, ada)
    s.step("the list's first order opens the same detail")
