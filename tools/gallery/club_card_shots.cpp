// The club side of a request against the development server's world (Grace's requests to Ada as her club):
// the card selection with payment channels, without them and for gold type 6, its confirmation box, the
// bank form with its bank list open and the e-wallet form with an uploaded payment code.
#include "app/service/http/check_net_work.h"
#include "app/service/preferences_store.h"
#include "app/service/records/chat_message.h"
#include "app/service/records/contact_records.h"
#include "app/top_up/information_confirm_dialog.h"
#include "app/top_up/top_up_add_card_controller.h"
#include "app/top_up/top_up_add_card_page.h"
#include "app/top_up/top_up_select_card_controller.h"
#include "app/top_up/top_up_select_card_page.h"
#include "app/ui_kit/commen_text_filed.h"
#include "app/ui_kit/overlay_host.h"
#include "app/wallet/bank_picker.h"
#include "framework/registry.h"
#include "tools/gallery/gallery_dev_server.h"
#include "tools/gallery/gallery_scenes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

namespace {
app::FriendList clubCardPartner()
{
    app::FriendList partner;
    partner.userId = 10002;
    partner.nickName = QStringLiteral("Grace Hopper");
    partner.chatChannelName = devserver::oneToOneChannel(10001, 10002);
    return partner;
}

app::ClubMemberMessageModel clubCardMember()
{
    return {QString(), QStringLiteral("Marco Rossi"), QStringLiteral("70000601"), 0};
}

app::ChatMessagePtr clubCardRequest(qint64 orderId)
{
    const nlohmann::ordered_json member{{"avatar", ""}, {"nick_name", "Marco Rossi"}, {"user_id", "70000601"},
                                        {"handle_status", 0}, {"trade_status", 1}};
    auto map = std::make_shared<app::MessageMap>(nlohmann::ordered_json{
        {"mType", "topUpWithdraw"},
        {"text", nlohmann::ordered_json{{"gold_type", 1}, {"clubId", 77501}, {"members", {member}}}.dump()},
        {"transactionID", std::to_string(orderId)}});
    return std::make_shared<app::ChatMessage>(17974656000000000, map, QString(), QStringLiteral("Grace Hopper"), 0);
}

void clearClubCardOverlays()
{
    if (app::OverlayHost* host = app::OverlayHost::current()) {
        host->dismissAll();
        host->clearToasts();
    }
}

struct ClubCardShotWindow {
    explicit ClubCardShotWindow(QWidget* page)
    {
        window.resize(480, 760);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        page->setParent(&window);
        layout->addWidget(page);
        app::OverlayHost::install(&window);
        window.show();
    }
    QWidget window;
};
} // namespace

bool captureClubCardSelection(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture)
{
    bool ok = true;
    QTemporaryDir folder;
    signInSettingsAccount(app::PreferencesStore::instance(), folder);
    const GalleryDevServer devServer;
    app::CheckNetWork::instance().status.setValue(app::NetworkStatus::connected);
    framework::Registry& registry = framework::Registry::instance();

    struct Selection {
        qint64 orderId;
        bool topUp;
        const char* file;
    };
    for (const Selection& shown : {Selection{7801, true, "club_card_select.png"},
                                   Selection{7802, false, "club_card_select_no_channel.png"},
                                   Selection{7803, false, "club_card_select_gold_six.png"}}) {
        registry.remove<app::TopUpSelectCardController>({}, true);
        auto& card = registry.put<app::TopUpSelectCardController>(std::make_unique<app::TopUpSelectCardController>(
            QVariantMap{{QStringLiteral("messageModel"), QVariant::fromValue(clubCardRequest(shown.orderId))},
                        {QStringLiteral("friendModel"), QVariant::fromValue(clubCardPartner())},
                        {QStringLiteral("transactionType"),
                         app::transactionTypeText(shown.topUp ? app::TransactionType::topup
                                                              : app::TransactionType::withdraw)},
                        {QStringLiteral("selectMember"), QVariant::fromValue(clubCardMember())},
                        {QStringLiteral("transactionId"), QVariant::fromValue<qint64>(shown.orderId)}}));
        auto* page = new app::TopUpSelectCardPage;
        ClubCardShotWindow shot(page);
        ok &= settleEventsUntil([&] { return card.orderLoaded() && card.paymentChannels.value().list.has_value(); });
        ok &= settleEventsUntil([&] { return !card.accountList.isEmpty(); });
        if (shown.orderId == 7801) {
            // Each reload of the accounts clears the choice: choose once the lists have settled.
            QElapsedTimer settled;
            settled.start();
            while (settled.elapsed() < 600) {
                if (!card.hasSelection()) {
                    card.onSelectByIndex(0);
                }
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                QThread::msleep(10);
            }
            ok &= card.hasSelection();
        }
        ok &= capture(&shot.window, out.filePath(QString::fromLatin1(shown.file)), 400);
        if (shown.orderId == 7801) {
            page->onSubmitShowAlertTap();
            ok &= settleEventsUntil([&] { return shot.window.findChild<app::InformationConfirmBox*>() != nullptr; });
            ok &= capture(&shot.window, out.filePath(QStringLiteral("club_card_confirm.png")), 400);
        }
        clearClubCardOverlays();
    }
    registry.remove<app::TopUpSelectCardController>({}, true);

    const QVariantMap member{{QStringLiteral("friendModel"), QVariant::fromValue(clubCardPartner())},
                             {QStringLiteral("selectMember"), QVariant::fromValue(clubCardMember())},
                             {QStringLiteral("clubId"), QVariant::fromValue<qint64>(77501)}};
    {
        QVariantMap arguments = member;
        arguments.insert(QStringLiteral("goldType"), QVariant::fromValue<qint64>(0));
        arguments.insert(QStringLiteral("payment_type"), QVariant::fromValue<qint64>(1));
        registry.remove<app::TopUpAddCardController>({}, true);
        auto& add = registry.put<app::TopUpAddCardController>(std::make_unique<app::TopUpAddCardController>(arguments));
        auto* page = new app::TopUpAddCardPage;
        ClubCardShotWindow shot(page);
        ok &= settleEventsUntil([&] { return !add.bankList.value().isEmpty(); });
        add.cardNameController.setValue(QStringLiteral("Marco Rossi"));
        add.selectBankCard(0);
        if (auto* picker = page->findChild<app::BankPicker*>()) {
            picker->openList();
        }
        ok &= capture(&shot.window, out.filePath(QStringLiteral("club_card_add_bank.png")), 400);
        clearClubCardOverlays();
    }
    registry.remove<app::TopUpAddCardController>({}, true);

    {
        QVariantMap arguments = member;
        arguments.insert(QStringLiteral("goldType"), QVariant::fromValue<qint64>(0));
        arguments.insert(QStringLiteral("payment_type"), QVariant::fromValue<qint64>(2));
        registry.remove<app::TopUpAddCardController>({}, true);
        auto& add = registry.put<app::TopUpAddCardController>(std::make_unique<app::TopUpAddCardController>(arguments));
        auto* page = new app::TopUpAddCardPage;
        ClubCardShotWindow shot(page);
        add.aliNameController.setValue(QStringLiteral("Marco"));
        add.aliNumberController.setValue(QStringLiteral("13800000601"));
        add.imageUrl.setValue(QStringLiteral("https://") + QUrl(devServer.server.baseUrl()).authority() +
                              QStringLiteral("/dev/files/harbour.png"));
        add.checkSubmitStatus();
        ok &= capture(&shot.window, out.filePath(QStringLiteral("club_card_add_wechat.png")), 800);
        clearClubCardOverlays();
    }
    registry.remove<app::TopUpAddCardController>({}, true);
    return ok;
}
