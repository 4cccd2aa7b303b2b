#!/usr/bin/env bash
# Takes the run command's screenshots on a virtual display: the seeded account's main page (also with a
# friend's text just arrived), with an empty profile the sign-in road and the password login that the
# development opener shows, and the new-version dialog the start shows when the server offers a newer
# version. Needs xvfb-run and ImageMagick's "import".
#   tools/dev_server/screenshots.sh [output folder]   (MURVEL_SCREENSHOT_WAIT: seconds before each shot)
# It builds once, then every shot runs the built client; MURVEL_SKIP_BUILD=1 says the build is done.
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"
out="${1:-$ROOT/docs/screenshots}"
wait_seconds="${MURVEL_SCREENSHOT_WAIT:-20}"
command -v import >/dev/null || { echo "ImageMagick's import is needed (apt-get install imagemagick)" >&2; exit 1; }
mkdir -p "$out"
if [ "${MURVEL_SKIP_BUILD:-0}" != 1 ]; then
    install_packages
    build_all
fi
# The seeded accounts' Chinese names draw as boxes without a CJK font (fonts-noto-cjk, in scripts/packages.txt).
fc-list :lang=zh family | grep -q . || { echo "A CJK font is needed (apt-get install fonts-noto-cjk)" >&2; exit 1; }
export MURVEL_SKIP_BUILD=1

# shoot <png file> [run arguments...]
shoot() {
    local file="$1"
    shift
    xvfb-run -a -s "-screen 0 1280x860x24" bash -c '
        root="$1" wait_seconds="$2" file="$3"
        shift 3
        bash "$root/scripts/run" "$@" &
        run_pid=$!
        sleep "$wait_seconds"
        import -window root "$file.full.png"
        kill "$run_pid"
        wait "$run_pid" || true' _ "$ROOT" "$wait_seconds" "$file" "$@"
    # The display is black outside the window: keep the window alone.
    convert "$file.full.png" -trim +repage "$file"
    rm -f "$file.full.png"
    echo "wrote $file"
}

shoot "$out/pcmain.png"
# A friend's text arrives a few seconds before the shot: its row, its conversation and the badge.
MURVEL_DEV_SAY="Hello Ada, the engine runs" MURVEL_DEV_SAY_AFTER=$((wait_seconds - 6)) shoot "$out/pcmain_message.png"
shoot "$out/scanlogin.png" --fresh
shoot "$out/password_login.png" --fresh --open /zavezozor-login
# The version check runs on the way to the sign-in page.
LANG=en_US.UTF-8 MURVEL_DEV_NEWER_VERSION=99.0.0 shoot "$out/new_version_client.png" --fresh
# The QR sign-in's remembered account (the seeded account's profile, sent back to the sign-in page), the
# desktop-login page of a signed-in phone in its exit mode, and the scan page.
shoot "$out/scanlogin_remembered.png" --open /scanlogin
shoot "$out/pc_login_autor.png" --open /pc-login-autor
shoot "$out/scan_qr_code.png" --open /scan-qr-code-login
# The QR page after the phone scanned: the development server's approval first shows the phone's avatar
# and approves 3 s later, after this shot.
wait_seconds=12 MURVEL_DEV_APPROVE_SCAN_LOGIN_AFTER=8 shoot "$out/scanlogin_scanned.png" --fresh
# A friend calls a few seconds before the shot: the ring and the incoming-call banner.
MURVEL_DEV_CALL_AFTER=$((wait_seconds - 6)) shoot "$out/call_banner.png"
# A call of the signed-in account's first group: the group banner with the people in the room.
MURVEL_DEV_GROUP_CALL_AFTER=$((wait_seconds - 6)) shoot "$out/call_banner_group.png"
# The app lock's first page, which the development opener shows until the settings page leads there.
shoot "$out/password_lock_open_client.png" --open /passwordLockOpen
# The registration and the desktop password recovery, which the sign-in page links to.
shoot "$out/register_client.png" --fresh --open /register
shoot "$out/forgot_password_client.png" --fresh --open /forgot_password
# The account pages that no page leads to yet (the settings pages will), through the development opener.
shoot "$out/reset_password.png" --open /reset-password
shoot "$out/forgot_password_phone.png" --open /forgot-password
shoot "$out/change_pwd.png" --open /change-pwd
shoot "$out/area_select.png" --open /area_select
shoot "$out/sign_out_client.png" --open /signOutPage
shoot "$out/transpond_client.png" --open /transpond
# The desktop settings frame's version pane, which no menu entry selects, through the development opener.
shoot "$out/settings_version_client.png" --open settings:5
# The newer contact pages, which group member lists and the newer add page will open: a stranger's page with
# the request, a friend's settings page and the mark page, through the development opener's JSON argument.
shoot "$out/contact_page_stranger_client.png" --open /contacts-deatils --open-argument \
    '{"userId": 10042, "userUUid": "d3f1a001-0000-4000-8000-000000010042", "nickName": "Barbara Liskov", "is_friend": 0}'
shoot "$out/contact_settings_friend_client.png" --open /contacts-details-setting --open-argument \
    '{"userId": 10002, "userUUid": "d3f1a001-0000-4000-8000-000000010002", "nickName": "Grace Hopper", "is_friend": 1}'
shoot "$out/edit_mark_client.png" --open /edit-mark --open-argument '{"pre_mark": "VIP"}'
# A seeded account with a Chinese name, large on its contact page.
shoot "$out/contact_page_chinese_name_client.png" --open /contacts-deatils --open-argument \
    '{"userId": 10041, "userUUid": "d3f1a001-0000-4000-8000-000000010041", "nickName": "李白", "is_friend": 0}'
# The newer layout's main page on its conversations (opened with an argument, so above the desktop page, whose
# start loads them), and the friend picker removing members of the seeded group as its owner (its list holds the
# member with a Chinese name).
shoot "$out/newer_main_message_client.png" --open /main --open-argument "{}"
shoot "$out/friends_list_remove_client.png" --open /friends-list --open-argument \
    '{"type": "deleteGroupNumber", "groupId": "501", "groupOwnerUserUUid": "d3f1a001-0000-4000-8000-000000010001", "groupManagerIds": "", "fUuids": ""}'
# The desktop add-friend search and the newer friend-request pages in the running client.
bash "$ROOT/tools/dev_server/add_friends_shots.sh" "$out"
# A conversation open in the running client: its pinned bar.
bash "$ROOT/tools/dev_server/message_work_shots.sh" "$out"
# The chat area's list, money cards, search and emoji popup in the running client.
bash "$ROOT/tools/dev_server/chat_area_shots.sh" "$out"
# The conversation list once a conversation was opened from it: the row's preview and time of its newest message.
bash "$ROOT/tools/dev_server/list_preview_shots.sh" "$out"
# The service account's messages of each kind, the finance cards and the replies in the running client.
bash "$ROOT/tools/dev_server/newer_bodies_shots.sh" "$out"
# The newer conversation page by route over the seeded group (its pinned banner) and its pinned-messages page.
shoot "$out/newer_chat_client.png" --open /chat-new --open-argument \
    '{"channel": "chgpdev501", "name": "Analytical Engine", "groupId": "501"}'
shoot "$out/newer_chat_pin_list_client.png" --open /chat-pin-list --open-argument \
    '{"channel": "chgpdev501", "name": "Analytical Engine"}'
# The newer page of Grace Hopper's conversation with her text of two lines just arrived.
MURVEL_DEV_SAY=$'line one\nline two' MURVEL_DEV_SAY_AFTER=$((wait_seconds - 6)) \
    shoot "$out/newer_chat_line_breaks_client.png" --open /chat-new --open-argument \
    '{"channel": "chdev_10001_10002", "name": "Grace Hopper"}'
# The group panel of the seeded large group on the newer page, opened by its "more" button.
bash "$ROOT/tools/dev_server/group_panel_shots.sh" "$out"
# The bottom slot's tools panel (every cell: the login allows videos and the wallet) and phrases panel under a
# one-to-one conversation; no control of the page opens them, so the run names the panel.
MURVEL_DEV_OPEN_WALLET=1 shoot "$out/bottom_tools_panel_client.png" --open /chat-new --open-argument \
    '{"channel": "chdev_10001_10002", "name": "Grace Hopper", "panel": "tools"}'
shoot "$out/bottom_phrases_panel_client.png" --open /chat-new --open-argument \
    '{"channel": "chdev_10001_10002", "name": "Grace Hopper", "panel": "phrases"}'
# The notification pages over the signed-in main page, and the floating message button over it (switched on by
# the profile helper: no page writes its preference).
shoot "$out/notification_setting_client.png" --open /notification_setting
shoot "$out/notification_list_client.png" --open /notification_list
MURVEL_DEV_SHOW_FLOATING=1 shoot "$out/floating_button_client.png"
# The profile: the desktop personal information pane of the settings frame and the newer layout's IM number
# page, through the development opener.
shoot "$out/profile_panel_client.png" --open settings:0
shoot "$out/profile_my_im_client.png" --open /my-im
# The settings' password, language, line and feedback panes (the menu leads to all but the line pane) and the
# newer layout's language, line and feedback pages, which the development opener shows.
shoot "$out/settings_password_client.png" --open settings:2
shoot "$out/settings_language_client.png" --open settings:3
shoot "$out/settings_line_client.png" --open settings:4
shoot "$out/settings_feedback_client.png" --open settings:6
shoot "$out/language_page_client.png" --open /language
shoot "$out/switch_line_page_client.png" --open /switch-line
shoot "$out/feedback_page_client.png" --open /user-feedback
# The download page of a seeded file, opened by route (the file history opens it for a file without a copy),
# before and after its download.
bash "$ROOT/tools/dev_server/down_file_shots.sh" "$out"
# The preview window, the photo editor, the drop page and the downloaded PDF in the document preview.
bash "$ROOT/tools/dev_server/history_periphery_shots.sh" "$out"
# A call that connects in the running client (in the call network, with the development peer) and its bubble.
bash "$ROOT/tools/dev_server/call_shots.sh" "$out"
# The desktop history panel opened from Grace Hopper's friend pane: its list of every message, its text search
# and its calendar.
bash "$ROOT/tools/dev_server/history_panel_shots.sh" "$out"
# A conversation's texts of two lines and the floating button by its scroll bar; a group call answered over the
# history panel (the room in front), minimised to its bubble clear of the input's call button.
bash "$ROOT/tools/dev_server/chat_call_shots.sh" "$out"
# The desktop wallet's bill history and change log panes, and the bill history and change log pages by route.
MURVEL_DEV_OPEN_WALLET=1 shoot "$out/wallet_bill_history_client.png" --open wallet:11
MURVEL_DEV_OPEN_WALLET=1 shoot "$out/wallet_change_log_client.png" --open wallet:9
shoot "$out/bill_history_page_client.png" --open /bill_history
# An order's and a bill's details opened by route with the numbers they are for.
MURVEL_DEV_OPEN_WALLET=1 shoot "$out/transaction_detail_route_client.png" --open /transaction_detail_page \
    --open-argument '{"transactionId": 10001002}'
MURVEL_DEV_OPEN_WALLET=1 shoot "$out/bill_details_route_client.png" --open /bill_details \
    --open-argument '{"billId": 10001601, "sourceType": 6, "transactionType": "2"}'
shoot "$out/change_log_page_client.png" --open /change_log
# The newer layout's history pages over Ada's conversation with Grace Hopper: the search home, its results,
# the date page, the file page and a row of it swiped to its actions, the image-and-video and picture pages.
bash "$ROOT/tools/dev_server/newer_history_shots.sh" "$out"
# The newer group settings page of the seeded group as its owner, and the friend picker sharing a card.
shoot "$out/group_settings_owner_client.png" --open /group-chat-manager --open-argument 501
shoot "$out/friends_list_card_client.png" --open /friends-list --open-argument '{"type": "card"}'
# The buy page of the trading market, which the development opener shows: the single page of coin type 6
# (channels, saved accounts, the offer card) and the amount step of the two-step layout.
MURVEL_DEV_OPEN_WALLET=1 shoot "$out/trading_buy_single_client.png" --open /TransactionSubmitWallet \
    --open-argument '{"walletBalance": "123.45", "transactionType": 1, "gold_type": 6}'
MURVEL_DEV_OPEN_WALLET=1 shoot "$out/trading_buy_amount_client.png" --open /TransactionSubmitWallet \
    --open-argument '{"walletBalance": "123.45", "transactionType": 1, "gold_type": 0}'
# The voice room's group-member invitation page, which nothing opens: by route, with the seeded group.
shoot "$out/group_member_list_client.png" --open /group_member_list --open-argument \
    '{"groupId": "501", "groupChannel": "chgpdev501"}'
# The newer layout's member list of the seeded large group as its owner sees it, and the list of groups and of
# service numbers, which nothing opens yet: through the development opener.
shoot "$out/group_more_member_client.png" --open /group-more-member --open-argument '{"groupId": "503", "authorType": "1"}'
shoot "$out/group_chat_list_client.png" --open /group_chat_list --open-argument \
    '{"type": "group", "list": [{"id": 501, "chatGroupName": "Analytical Engine", "groupChannelName": "chgpdev501"}, {"id": 502, "chatGroupName": "Difference Engine Society", "groupChannelName": "chgpdev502"}, {"id": 503, "groupChannelName": "chgpdev503", "list": [{"nickName": "Ada Lovelace"}, {"nickName": "Alan Turing"}]}]}'
shoot "$out/service_number_list_client.png" --open /group_chat_list --open-argument \
    '{"type": "service", "list": [{"id": 301, "service_name": "Murvel News", "chatChannelName": "chsndev301"}, {"id": 302, "service_name": "Murvel Weather", "chatChannelName": "chsndev302"}]}'
# The desktop call window of a development run: the incoming strip, the waiting window, an answered call.
bash "$ROOT/tools/dev_server/call_window_shots.sh" "$out"
# The desktop wallet's cards pane and add-card form, the bank-cards page of the signed-in account and the sell
# route, whose controller loads its set-up against the server behind its placeholder.
MURVEL_DEV_OPEN_WALLET=1 shoot "$out/wallet_cards_list_client.png" --open wallet:1
MURVEL_DEV_OPEN_WALLET=1 shoot "$out/wallet_add_card_client.png" --open wallet:2
shoot "$out/bank_cards_client.png" --open /bank_cards
shoot "$out/sell_coins_client.png" --open /sell_coins --open-argument '{"bool": true, "gold_type": 6}'
MURVEL_DEV_OPEN_WALLET=1 shoot "$out/payment_management_client.png" --open /payment_management
# The user's own pages: the newer settings page, the page "other", the older profile page and the QR card.
shoot "$out/mine_setting_client.png" --open /mine_setting
# The desktop settings frame's line pane, the line in use marked.
shoot "$out/settings_line_pane_client.png" --open settings:4
# The desktop settings frame's account deletion pane.
shoot "$out/settings_delete_account_client.png" --open settings:8
shoot "$out/other_page_client.png" --open /other_page
shoot "$out/me_page_client.png" --open /me
shoot "$out/my_qr_code_client.png" --open /user-me-myqrcode
# A seeded service number's page, followed.
shoot "$out/service_number_client.png" --open /service-number-manager --open-argument \
    '{"nickName": "Murvel News", "avatar": "", "status": 1, "serviceId": 301, "serviceRandomId": "sn301"}'
# The club orders of the signed-in account: the list, and the detail of the open order whose count-down runs.
MURVEL_DEV_OPEN_WALLET=1 shoot "$out/club_order_list_client.png" --open /TopUpOrderList
MURVEL_DEV_OPEN_WALLET=1 shoot "$out/club_order_detail_client.png" --open /TopUpOrderDetail --open-argument '{"orderId": 121}'
# The web wallet page of the web-service origin in a web-view window over the main page, with its bind and pay
# links and the local storage the app writes.
MURVEL_DEV_OPEN_WALLET=1 shoot "$out/web_wallet_page_client.png" --open web:/
# A busy account, 300 more friends with a few texts each, as the server's summaries fill the list. Last, and its
# profile removed after: the conversations it stored would show in the shots of the signed-in profile after it.
busy_seed="$(mktemp)"
python3 "$ROOT/tools/dev_server/busy_seed.py" 300 "$busy_seed"
wait_seconds=50 MURVEL_DEV_SEED="$busy_seed" shoot "$out/pcmain_busy.png"
rm -rf "$busy_seed" "$BUILD_DIR/dev-profile/signed-in"
