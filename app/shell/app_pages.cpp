#include "app/shell/app_pages.h"
#include "app/ui_kit/page_sources.h"

#include <QHash>
#include <QLabel>

#include <optional>

namespace app {

using framework::Transition;

namespace {

// How one route animates in.
struct Motion {
    Transition transition = Transition::Slide;
    std::optional<int> durationMs = AppPages::transitionDuration;
    bool dragBack = true;
    bool fullscreenDialog = false;
    bool easeInSine = false;
    bool refusesBack = false;
};

struct Entry {
    const char* name;
    Motion motion;
};

const Motion kSlide{};
const Motion kWallet{Transition::Default, 320, false, false, true};

// The main list, in order.
const Entry kMainRoutes[] = {
        {"/splash", kSlide},
        {"/zavezozor-login", {Transition::None, std::nullopt, false}},
        {"/reset-password", kSlide},
        {"/register", kSlide},
        {"/forgot-password", kSlide},
        {"/editPersonalInfo", kSlide},
        {"/input-code", {Transition::Slide, AppPages::transitionDuration, true, false, false, true}},
        {"/input-password", kSlide},
        {"/scanlogin", kSlide},
        {"/main", {Transition::None, std::nullopt, true}},
        {"/pcmain", kSlide},
        {"/message", kSlide},
        {"/pc_message", kSlide},
        {"/contacts-new", kSlide},
        {"/contacts-deatils", kSlide},
        {"/contacts-details-setting", kSlide},
        {"/chat-new", kSlide},
        {"/chat-new-two", kSlide},
        {"/group-chat-manager", kSlide},
        {"/service-number-manager", kSlide},
        {"/friend-chat-manager", kSlide},
        {"/search-histroy-message", kSlide},
        {"/search-calender", kSlide},
        {"/search-file", kSlide},
        {"/image-video-history", kSlide},
        {"/search-picture", kSlide},
        {"/search-video", kSlide},
        {"/chat-pin-list", kSlide},
        {"/nav-search", kSlide},
        {"/group-chat-managers", {Transition::Slide, 400, false, true}},
        {"/group-chat-managers-operations", kSlide},
        {"/group-chat-manager-name", kSlide},
        {"/group-chat-manager-description", kSlide},
        {"/group-more-member", kSlide},
        {"/add-channel", kSlide},
        {"/edit-mark", kSlide},
        {"/audit-friend", kSlide},
        {"/update-user", kSlide},
        {"/me", kSlide},
        {"/personal-infor", kSlide},
        {"/change-pwd", kSlide},
        {"/language", kSlide},
        {"/switch-line", kSlide},
        {"/change-nick-name", kSlide},
        {"/verify_change-im", kSlide},
        {"/change-im", kSlide},
        {"/my-im", kSlide},
        {"/scan-qr-code-login", kSlide},
        {"/pc-login-autor", {Transition::Default, std::nullopt, false}},
        {"/friends-list", kSlide},
        {"/change-remark", kSlide},
        {"/down-file", kSlide},
        {"/transpond", kSlide},
        {"/drop", kSlide},
        {"/contacts_search", kSlide},
        {"/file-preview", {Transition::Default, std::nullopt, false}},
        {"/user-feedback", kSlide},
        {"/user-account-complaint", kSlide},
        {"/user-me-myqrcode", kSlide},
        {"/group_chat_list", kSlide},
        {"/new_friends_list", kSlide},
        {"/mine_setting", kSlide},
        {"/edit_photo_page", kSlide},
        {"/webview_page", kSlide},
        {"/signOutPage", kSlide},
        {"/groupSettingPage", kSlide},
        {"/notification_setting", kSlide},
        {"/notification_list", kSlide},
        {"/area_select", kSlide},
        {"/TopUpAddCard", kSlide},
        {"/TopUpInputCost", kSlide},
        {"/TopUpOrderDetail", kSlide},
        {"/TopUpResult", kSlide},
        {"/TopUpSelectCard", kSlide},
        {"/TopUpSelectMember", kSlide},
        {"/TopUpOrderList", kSlide},
        {"/TopUpSubmitSuccess", kSlide},
        {"/TopUpHandleSuccess", kSlide},
        {"/usefulExpressionsAdd", kSlide},
        {"/init_register", {Transition::Slide, 260, false}},
        {"/forgot_password", {Transition::Slide, 260, false}},
        {"/ResetPasswordQuestion", {Transition::Slide, 260, false}},
        {"/usefulExpressionsList", kSlide},
        {"/payment_password", kSlide},
        {"/PaymentPasswordInputView", {Transition::Slide, 400, false}},
        {"/TransactionSubmitWallet", {Transition::Slide, 400, false}},
        {"/PaymentPasswordInputViewTrue", {Transition::Slide, 400, false}},
        {"/passwordLockInput", {Transition::Cupertino, std::nullopt, false}},
        {"/passwordLockOpen", kSlide},
        {"/passwordLockVerify", kSlide},
        {"/passwordLockSetting", kSlide},
        {"/passwordLockVerifyLogin", kSlide},
        {"/screen_lock", {Transition::Slide, 400, false, true, false, true}},
        {"/time_limited", kSlide},
        {"/bill_history", kSlide},
        {"/other_page", kSlide},
        {"/CHANGE_IM_NEW", kSlide},
};

// The call-room list, appended to the main list.
const Entry kCallRoutes[] = {
        {"/video_room", {Transition::Cupertino, std::nullopt, false}},
        {"/invite_friends", {Transition::Slide, 260, false}},
        {"/group_member_list", {Transition::Slide, 260, false}},
        {"/screen_share", {Transition::Slide, 260, false}},
};

// The wallet list, last.
const Entry kWalletRoutes[] = {
        {"/bill_details", kWallet},
        {"/bank_cards", kWallet},
        {"/withdraw_page", kWallet},
        {"/wallet", kWallet},
        {"/transaction_detail_page", kWallet},
        {"/transaction_history", kWallet},
        {"/wallet_information", kWallet},
        {"/wallet_messages", kWallet},
        {"/change_log", kWallet},
        {"/transfer_money", kWallet},
        {"/collection_details", kWallet},
        {"/success_transfer", kWallet},
        {"/sell_coins", kWallet},
        {"/payment_management", kWallet},
        {"/verify_account", kWallet},
};

framework::RoutePage makeRoute(const Entry& entry)
{
    framework::RoutePage route;
    route.name = QString::fromLatin1(entry.name);
    route.transition = entry.motion.transition;
    route.durationMs = entry.motion.durationMs;
    route.dragBack = entry.motion.dragBack;
    route.fullscreenDialog = entry.motion.fullscreenDialog;
    route.easeInSine = entry.motion.easeInSine;
    route.refusesBack = entry.motion.refusesBack;
    const PageSources::PageSource source = PageSources::find(route.name);
    // A subsystem may hand in a route's binding before its page: the placeholder shows with it.
    route.binding = source.binding;
    if (source.page) {
        route.page = source.page;
    } else {
        const QString name = route.name;
        route.page = [name] { return AppPages::placeholderPage(name); };
    }
    return route;
}

QList<framework::RoutePage> build(const Entry* begin, const Entry* end)
{
    QList<framework::RoutePage> list;
    for (const Entry* entry = begin; entry != end; ++entry) {
        list.append(makeRoute(*entry));
    }
    return list;
}

} // namespace

QWidget* AppPages::placeholderPage(const QString& name)
{
    auto* page = new QLabel(name);
    page->setObjectName(QStringLiteral("placeholderPage"));
    page->setTextFormat(Qt::PlainText);
    page->setAlignment(Qt::AlignCenter);
    return page;
}

const QList<framework::RoutePage>& AppPages::routes()
{
    static const QList<framework::RoutePage> list = build(std::begin(kMainRoutes), std::end(kMainRoutes));
    return list;
}

const QList<framework::RoutePage>& AppPages::callRoutes()
{
    static const QList<framework::RoutePage> list = build(std::begin(kCallRoutes), std::end(kCallRoutes));
    return list;
}

const QList<framework::RoutePage>& AppPages::walletRoutes()
{
    static const QList<framework::RoutePage> list = build(std::begin(kWalletRoutes), std::end(kWalletRoutes));
    return list;
}

const QList<framework::RoutePage>& AppPages::allRouters()
{
    static const QList<framework::RoutePage> list = routes() + callRoutes() + walletRoutes();
    return list;
}

} // namespace app
