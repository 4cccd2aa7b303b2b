/*
 * Turns the show-events published on IMEventBus into dialogs, menus, cards and snack bars. A
 * ChatNewDialogMixin subscribes for one page, and its handlers ask hostIsCurrentRoute whether that
 * page is on top before they act, so several living pages hearing one event do not open it several
 * times. The openers are free functions that copy what they need out of the event into a parameter
 * struct and hand that to the dialog or the overlay. Callbacks into the conversation hold its
 * controller through a QPointer and do nothing once it is gone.
 */
#include "app/chat_screen/chat_dialog_mixin.h"

#include "app/chat_screen/message_menu.h"
#include "app/chat_screen/pc_transpond_view.h"
#include "app/chat_screen/pc_user_info_widget.h"
#include "app/conversation/chat_drop_files.h"
#include "app/conversation/chat_message_actions.h"
#include "app/conversation/chat_new_controller.h"
#include "app/conversation/chat_show_events.h"
#include "app/core/file_utils.h"
#include "app/history/logic/receive_file_download.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/receive_file_dialog.h"
#include "app/ui_kit/send_file_dialog.h"
#include "app/ui_kit/toasts.h"
#include "framework/navigator.h"
#include "framework/registry.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

namespace app {

namespace {

// A dialog whose view comes with its own part: the request is noted and nothing opens yet.
void notOpened(const char* what) {
    FileUtils::writeToLogFile(QStringLiteral("chat dialog not available yet: ") + QString::fromLatin1(what));
}

// The maker lives in a function-local static, so it exists from the first call on, whatever order
// other statics are initialised in. It starts empty, which openPersonCard takes as nothing to
// open.
PersonCardMaker& personCardMaker() {
    static PersonCardMaker maker;
    return maker;
}

} // namespace

// A tap at height 900 gives (250, 128). A tap at 500 gives a height of -272, above the window, so
// the result still needs the overlay to move it inside.
QPoint personCardPosition(int tapY) {
    return {kPersonCardLeft, tapY - kPersonCardRise};
}

void setPersonCardMaker(PersonCardMaker maker) {
    personCardMaker() = std::move(maker);
}

// The host and the maker are checked before a card is built, so a missing one leaves no widget
// without a parent.
void openPersonCard(const ShowPcPersonInfoDialogueEvent& event) {
    OverlayHost* host = OverlayHost::current();
    if (!host || !personCardMaker()) {
        return;
    }
    FriendList record;
    record.avatar = event.avatar;
    record.nickName = event.nickName;
    record.randomNo = event.imNumber;
    QWidget* card = personCardMaker()(record);
    if (!card) {
        return;
    }
    QWidget* window = host->window();
    // The tap comes in screen coordinates, while the overlay places the card in the window's.
    const int tapY = window ? window->mapFromGlobal(event.globalPosition).y() : event.globalPosition.y();
    OverlayOptions options;
    options.maskColor = Qt::transparent;
    options.position = personCardPosition(tapY);
    auto* fade = new QGraphicsOpacityEffect(card);
    // Opacity is zero before the card is shown; otherwise it could flash fully opaque ahead of the
    // fade.
    fade->setOpacity(0);
    card->setGraphicsEffect(fade);
    host->showOverlay(card, options);
    // The animation is the card's child, so closing the card during the fade deletes it too;
    // otherwise it deletes itself when it stops.
    auto* rise = new QPropertyAnimation(fade, "opacity", card);
    rise->setDuration(kPersonCardFadeMs);
    rise->setStartValue(0.0);
    rise->setEndValue(1.0);
    rise->start(QAbstractAnimation::DeleteWhenStopped);
}

bool hostIsCurrentRoute(const QWidget* page) {
    if (!page) {
        return false;
    }
    const framework::Navigator* navigator = framework::Navigator::instance();
    const framework::Route* top = navigator ? navigator->current() : nullptr;
    // With no built top page to compare against, visibility decides.
    if (!top || !top->widget) {
        return page->isVisible();
    }
    // isAncestorOf is false for a widget and itself, so the page being the route's own widget
    // needs its own test.
    return top->widget == page || top->widget->isAncestorOf(page);
}

void openSendFileDialog(const ShowSendFileDialogEvent& event) {
    ChatNewController* owner = event.controller;
    if (!owner) {
        return;
    }
    // The dialog's callbacks may run after the conversation has closed, so they check this guarded
    // pointer first.
    QPointer<ChatNewController> self(owner);
    SendFileDialogParams params;
    params.onRegisterRefresh = event.registerRefresh;
    if (event.messageBody) {
        params.conversation.name = event.messageBody->messageBodyName();
        params.conversation.isGroup = event.messageBody->isGroup;
    }
    params.conversation.inputText = owner->iController().contentController.text.value();
    // Empty event fields are skipped, which leaves the defaults of SendFileDialogParams in place.
    if (!event.fileName.isEmpty()) {
        params.fileName = event.fileName;
    }
    if (!event.sizeText.isEmpty()) {
        params.sizeText = event.sizeText;
    }
    params.onSend = event.onSend;
    params.onCancel = event.onCancel;
    if (!event.files.isEmpty()) {
        // The dialog gets the controller's own list by pointer, not the event's copy; event.files
        // just decides whether there is a list to show. The list must stay in place while the
        // dialog uses it.
        params.files = &owner->pendingFiles;
    }
    if (!event.imagePath.isEmpty()) {
        params.picturePath = event.imagePath;
        if (event.onPathChanged) {
            // The dialog reports an optional path but the event's callback takes a plain string,
            // so no path arrives there as an empty one.
            params.onPictureEdited = [changed =
                                          event.onPathChanged](const std::optional<QString>& path) {
                changed(path.value_or(QString()));
            };
        }
    }
    params.chat.setPhotoEditing = [self](bool editing) {
        if (self) {
            ChatDropFiles::of(*self).isFileDialogShowing = editing;
        }
    };
    params.chat.focusInput = [self] {
        if (self && self->iController().requestFocus) {
            self->iController().requestFocus();
        }
    };
    params.chat.setInputText = [self](const QString& text) {
        if (self) {
            self->setInputText(text);
        }
    };
    // Captured by value, so files dropped later go to the conversation the dialog was opened for.
    MessageBodyPtr conversation = event.messageBody;
    params.onDropFiles = [self, conversation](const QStringList& paths) {
        if (self) {
            sendMultiFiles(*self, conversation, paths);
        }
    };
    SendFileDialog::show(std::move(params));
}

void openReceiveFileDialog(const ShowReceiveFileDialogEvent& event) {
    ReceiveFileDialogParams params;
    params.fileName = event.fileName;
    params.url = event.fileUrl;
    params.size = event.fileSize;
    params.timeToken = event.timeToken;
    params.burning = event.isBurning;
    params.onClose = event.onClose;
    // The dialog downloads through the download page's controller, so both read one state.
    params.download = createReceiveFileDownload;
    // Without a host the request is dropped, and the dialog widget is not even created.
    if (OverlayHost* host = OverlayHost::current()) {
        OverlayOptions options;
        options.clickMaskDismiss = false;
        host->showOverlay(new ReceiveFileDialog(std::move(params)), options);
    }
}

// The page is the QObject parent, so the mixin is destroyed with it at the latest. Subscribing
// starts right here in the constructor.
ChatNewDialogMixin::ChatNewDialogMixin(QWidget* page, std::optional<QString> controllerTag)
    : QObject(page)
    , m_page(page)
    , m_tag(std::move(controllerTag)) {
    initState();
}

// The handlers capture this, so the subscriptions have to be cancelled before the object goes.
ChatNewDialogMixin::~ChatNewDialogMixin() {
    dispose();
}

// Disposing first makes a repeated call replace the subscriptions instead of doubling them, which
// would open two dialogs for one event.
void ChatNewDialogMixin::initState() {
    dispose();
    IMEventBus& bus = IMEventBus::instance();
    m_subscriptions.push_back(bus.on<ShowSendFileDialogEvent>(
        [this](const ShowSendFileDialogEvent& event) {
            // The route is tested when the event arrives, not when subscribing, because another
            // page may cover this one in between.
            if (hostIsCurrentRoute(m_page)) {
                openSendFileDialog(event);
            }
        },
        this));
    m_subscriptions.push_back(bus.on<ShowReceiveFileDialogEvent>(
        [this](const ShowReceiveFileDialogEvent& event) {
            if (hostIsCurrentRoute(m_page)) {
                openReceiveFileDialog(event);
            }
        },
        this));
    m_subscriptions.push_back(bus.on<ShowSnackBarEvent>(
        [this](const ShowSnackBarEvent& event) {
            if (hostIsCurrentRoute(m_page)) {
                showSnackBar(event.text);
            }
        },
        this));
    m_subscriptions.push_back(bus.on<ShowSendImageDialogEvent>(
        [this](const ShowSendImageDialogEvent&) {
            if (hostIsCurrentRoute(m_page)) {
                notOpened("send image");
            }
        },
        this));
    m_subscriptions.push_back(bus.on<ShowChatMenuDialogEvent>(
        [this](const ShowChatMenuDialogEvent& event) {
            if (hostIsCurrentRoute(m_page)) {
                MessageMenu::showChatMenuDialogPc(event);
            }
        },
        this));
    m_subscriptions.push_back(bus.on<ShowGroupMemberInfoDetailEvent>(
        [this](const ShowGroupMemberInfoDetailEvent& event) {
            if (hostIsCurrentRoute(m_page)) {
                PCUserInfoWidget::show(event.friend_);
            }
        },
        this));
    m_subscriptions.push_back(bus.on<ShowPcPersonInfoDialogueEvent>(
        [this](const ShowPcPersonInfoDialogueEvent& event) {
            if (hostIsCurrentRoute(m_page)) {
                openPersonCard(event);
            }
        },
        this));
    m_subscriptions.push_back(bus.on<ShowPcTranspondViewEvent>(
        [this](const ShowPcTranspondViewEvent& event) {
            if (hostIsCurrentRoute(m_page)) {
                showPcForwardDialog(event.messages);
            }
        },
        this));
}

void ChatNewDialogMixin::dispose() {
    for (IMEventSubscription& subscription : m_subscriptions) {
        // Tried one by one, so a cancel that throws does not keep the remaining subscriptions
        // alive.
        try {
            subscription.cancel();
        } catch (...) {
            // A hold that cannot be given up any more is gone already.
        }
    }
    m_subscriptions.clear();
}

} // namespace app
