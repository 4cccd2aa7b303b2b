/*
 * Builds the friend chat settings page and registers it under its route, together with the binding
 * that provides its controller. The page holds no settings of its own: rebuild() draws the rows
 * from the controller's current values, and the row callbacks hand taps and switches back to the
 * controller. When the controller signals a change, the whole list is thrown away and drawn again.
 * The clear row is the exception, as it works on the open conversation's controller instead.
 */
#include "app/chat_screen/br_friend_chat_info_page.h"
#include "app/core/translation_service.h"

#include "app/chat_screen/clear_history_dialog.h"
#include "app/conversation/chat_new_controller.h"
#include "app/conversation/friend_chat_info_controllers.h"
#include "app/messaging/message_management_service.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/contact_cards.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/settings_rows.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

void FriendChatBinding::dependencies() {
    // The page looks the controller up once, in its constructor, so this has to run before the
    // page is made; a later registration would not reach it.
    framework::Registry::instance().lazyPut<FriendChatInfoController>(
        [] { return std::make_unique<FriendChatInfoController>(); });
}

BrFriendChatInfoPage::BrFriendChatInfoPage(QWidget* parent)
    : QWidget(parent)
    , m_controller(framework::Registry::instance().tryFind<FriendChatInfoController>()) {
    setObjectName(QStringLiteral("friendChatInfoPage"));
    fillBackground(this, Qt::white);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(imAppBar(text("chat_details"), this));
    column->addWidget(new PubnubNetStatusAniView(nullptr, this));
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    fillBackground(content, Qt::white);
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(20, 16, 20, 16);
    m_list->setSpacing(8);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    // The first fill does not wait for a signal, so the rows exist even when no controller was
    // found.
    rebuild();
    if (m_controller) {
        // The number itself is ignored. It only tells that the record changed, and rebuild() reads
        // the record afresh.
        m_controller->refreshCount.listen(this, [this](int) { rebuild(); });
        m_controller->timeLimitedText.listen(this, [this](const QString&) { rebuild(); });
    }
}

void BrFriendChatInfoPage::rebuild() {
    // A layout item does not own its widget, so the two are released separately; spacers and the
    // stretch have no widget. The widgets go through deleteLater() because a row's own callback
    // may still be running when its change leads here, and they are hidden so that they don't show
    // until then.
    while (QLayoutItem* item = m_list->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The row callbacks copy this guarded pointer. It turns null when the controller is destroyed,
    // and a tap then does nothing.
    QPointer<FriendChatInfoController> controller = m_controller;
    const FriendList record = controller ? controller->friendInfo.value() : FriendList{};
    const QString remark = record.friendRemark.value_or(QString());
    auto* header = new NewCommonInfo(record.avatar.value_or(QString()), record.nickName.value_or(QString()),
                                     record.randomNo.value_or(QString()), 63, 63,
                                     remark.isEmpty() ? std::nullopt : std::optional<QString>(remark), this);
    header->setObjectName(QStringLiteral("friendHeader"));
    m_list->addWidget(header);
    if (!remark.isEmpty()) {
        m_list->addSpacing(20);
    }

    CommonSettingsItemOptions timed;
    timed.iconLeft = QStringLiteral("ic_desippiring");
    timed.isShowLeftIcon = true;
    timed.iconColor = QColor(0xFF34C759);
    timed.isShowRightTip = true;
    timed.rightTipValue = controller ? controller->timeLimitedText.value() : QString();
    timed.isShowRightArrow = true;
    timed.height = 54;
    timed.onItemTap = [controller] {
        if (controller) {
            controller->changeTimeLimitedMessage();
        }
    };
    m_timeLimited = new CommonSettingsItem(text("chat_time_limited_message"), timed, this);
    m_timeLimited->setObjectName(QStringLiteral("timeLimitedRow"));
    m_list->addWidget(m_timeLimited);

    // Only the value 2 counts as muted. Any other value gives the other icon and a switch that is
    // off.
    const bool muted = record.isVoice == 2;
    CommonSettingsItemOptions mute;
    mute.iconLeft = muted ? QStringLiteral("ic_mute_") : QStringLiteral("ic_unmut");
    mute.isShowLeftIcon = true;
    mute.iconColor = QColor(0xFFFF9500);
    mute.isShowRightSwitchButton = true;
    mute.switchOn = muted;
    mute.height = 54;
    mute.onSwitch = [controller](bool on) {
        if (controller) {
            framework::startTask(controller->modifyFriendVoice(on), QStringLiteral("friend mute"));
        }
    };
    m_mute = new CommonSettingsItem(text("mute"), mute, this);
    m_mute->setObjectName(QStringLiteral("muteRow"));
    m_list->addWidget(m_mute);

    CommonSettingsItemOptions search;
    search.iconLeft = QStringLiteral("ic_chat_history");
    search.isShowLeftIcon = true;
    search.isShowRightArrow = true;
    search.height = 54;
    search.onItemTap = [controller] {
        // The use is reported before the controller is checked, so the tap counts even if no
        // search opens.
        reportUsage(QStringLiteral("abd***001"));
        if (controller) {
            controller->searchHistoryMessage();
        }
    };
    auto* searchRow = new CommonSettingsItem(text("search_chat_record"), search, this);
    searchRow->setObjectName(QStringLiteral("searchRow"));
    m_list->addWidget(searchRow);

    CommonSettingsItemOptions clear;
    clear.iconLeft = QStringLiteral("ic_delete_");
    clear.isShowLeftIcon = true;
    clear.iconColor = QColor(0xFFFA5151);
    clear.height = 54;
    clear.onItemTap = [] {
        reportUsage(QStringLiteral("abd***002"));
        // The conversation is looked up at the tap, not when the row is built, so the row follows
        // whichever one is registered then. Without a conversation or its message body no dialog
        // opens.
        if (ChatNewController* open = framework::Registry::instance().tryFind<ChatNewController>()) {
            if (open->messageBody) {
                DeleteMessageDialog::clearHistoryMessage(MessageManagementService::instance(), open->messageBody);
            }
        }
    };
    auto* clearRow = new CommonSettingsItem(text("clear_chat_record"), clear, this);
    clearRow->setObjectName(QStringLiteral("clearRow"));
    m_list->addWidget(clearRow);
    // The scroll area stretches the content to its own height; this takes up the spare room and
    // keeps the rows at the top.
    m_list->addStretch(1);
}

namespace {
// Initialising this constant is what performs the registration; its value is not read here.
const bool kBrFriendChatInfoPageRegistered = PageSources::registerPage(
    QStringLiteral("/friend-chat-manager"),
    {[]() -> QWidget* { return new BrFriendChatInfoPage; }, std::make_shared<FriendChatBinding>()});
} // namespace

} // namespace app
