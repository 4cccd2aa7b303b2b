#include "app/history/logic/history_common.h"

#include "app/conversation/chat_message_actions.h"
#include "app/conversation/chat_new_controller.h"
#include "app/core/common_dialog.h"
#include "app/core/user_notices.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QLabel>

namespace app {

void locateInChat(QPointer<ChatNewController> chat, const ChatMessagePtr& message) {
    if (!chat || !message) {
        return;
    }
    if (OverlayHost* host = OverlayHost::current()) {
        host->dismissAll();
    }
    framework::startTask(
        [](QPointer<ChatNewController> owner, qint64 key) -> QCoro::Task<> {
            if (owner) {
                auto toggling = ChatMessageActions::pcShowGroupChatManagerView(*owner);
                co_await toggling;
            }
            if (owner) {
                ChatMessageActions::jumpToReplyMessage(*owner, key);
            }
        }(chat, message->timetoken),
        QStringLiteral("historyLocate"));
}

void locateInChatPage(QPointer<ChatNewController> chat, MessageBodyPtr conversation,
                      const ChatMessagePtr& message) {
    if (!message) {
        return;
    }
    const qint64 token = message->timetoken;
    uiTimers().start(0, [chat, conversation, token] {
        const bool loadingShown = CommonDialog::instance().hasStrategy();
        if (loadingShown) {
            CommonDialog::instance().showLoadingDialog(QString());
        }
        framework::startTask(
            [](QPointer<ChatNewController> owner, MessageBodyPtr shown, qint64 key,
               bool closeLoading) -> QCoro::Task<> {
                if (owner) {
                    auto loading = owner->loadMessagesTo(key);
                    co_await loading;
                }
                if (closeLoading) {
                    UserNotices::dismissLoadingOrNewest();
                }
                framework::Navigator* navigator = framework::Navigator::instance();
                if (!owner || !navigator) {
                    co_return;
                }
                if (!shown) {
                    shown = owner->messageBody;
                }
                navigator->tryOpen(QStringLiteral("/chat-new-two"), QVariant::fromValue(shown));
                uiTimers().start(kLocateInPageDelayMs, [key] {
                    const QString tag = QString::fromLatin1(ChatNewController::kSearchPageTag);
                    if (auto* page = framework::Registry::instance().tryFind<ChatNewController>(tag)) {
                        ChatMessageActions::jumpToReplyMessage(*page, key);
                    }
                });
            }(chat, conversation, token, loadingShown),
            QStringLiteral("historyLocateInPage"));
    });
}

QWidget* historyFileIcon(const QString& iconName, const QString& fileName, QSize size, QWidget* parent) {
    auto* icon = new QLabel(parent);
    icon->setFixedSize(size);
    const QPixmap asset = uiAssetPixmap(iconName, size);
    if (!asset.isNull()) {
        icon->setPixmap(asset);
        return icon;
    }
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    icon->setText(dot < 0 ? QString() : fileName.mid(dot + 1).left(4).toUpper());
    icon->setAlignment(Qt::AlignCenter);
    icon->setFont(uiFont(10, 600));
    icon->setStyleSheet(QStringLiteral("color: white; background: #A98BFF; border-radius: 4px;"));
    return icon;
}

void openHistoryMenu(HistoryMenuHandle& handle, const QList<ChatMenu>& actions, QPoint global,
                     std::function<void(ChatMenu)> onChoice, bool extendLeft) {
    OverlayHost* host = OverlayHost::current();
    if (!host || actions.isEmpty()) {
        return;
    }
    PCChatMenuView* menu = PCChatMenuView::grid(actions, [onChoice](ChatMenu action) { onChoice(action); });
    handle.isOpen.setValue(true);
    const OverlayHost::Id id = host->showPanelAt(
        menu, global, [&handle] { handle.isOpen.setValue(false); }, extendLeft);
    handle.hide = [host, id] { host->dismissId(id); };
}

void forwardInDialog(const ChatMessage& message) {
    if (CommonDialog::instance().hasStrategy()) {
        CommonDialog::instance().showForwardingChatMsg(*message.map);
    }
}

} // namespace app
