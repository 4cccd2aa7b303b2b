/*
 * Shows one user's record as an overlay card and runs the actions picked on it. The first show()
 * puts the user's blacklist state into the shared GroupPCManagerController before the card is
 * constructed, and build() then creates the content from m_user and that controller. Handlers
 * change the records and call build() again, so a change becomes visible by recreating the content
 * and not by editing single labels. Remark and blacklist requests run as coroutines that hold the
 * card through a QPointer, because it can close while they wait. Turning the blacklist on can lead
 * through a confirmation, whose dismissal puts the switch back to off.
 */
#include "app/chat_screen/pc_user_info_widget.h"
#include "app/core/translation_service.h"

#include "app/chat_screen/group_pc_add_member_to_friend_view.h"
#include "app/chat_screen/messaging_colours.h"
#include "app/conversation/friend_chat_info_controllers.h"
#include "app/core/user_notices.h"
#include "app/groups/group_pc_manager_controller.h"
#include "app/messaging/im_common_util.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/http/repository_impl.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/complaint_dialog.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/settings_rows.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

namespace {

// The height of 44 is only a starting value; build() raises the remark field to 48 after the call.
QLineEdit* infoField(const QString& value, QWidget* parent) {
    auto* edit = new QLineEdit(value, parent);
    edit->setFixedHeight(44);
    edit->setStyleSheet(
        QStringLiteral("QLineEdit { background: #F7F7FC; border: none; border-radius: 8px; padding: 0 12px; }"));
    return edit;
}

} // namespace

// Copies the identity fields both record types share; everything else in the result keeps its
// default.
Members PCUserInfoWidget::memberOf(const FriendList& user) {
    Members member;
    member.userId = user.userId;
    member.userUUid = user.userUUid;
    member.avatar = user.avatar;
    member.nickName = user.nickName;
    member.randomNo = user.randomNo;
    member.selfChannelName = user.selfChannelName;
    // An empty remark counts as no remark, so the member's field stays unset instead of holding an
    // empty string. submitRemark() keeps the same rule after a save.
    if (user.friendRemark && !user.friendRemark->isEmpty()) {
        member.friendRemark = user.friendRemark;
    }
    return member;
}

OverlayHost::Id PCUserInfoWidget::show(FriendList user) {
    // The controller has to exist and hold this user's state before the card is constructed, since
    // build() takes the switch's first position from isBlack and not from the record.
    framework::Registry& registry = framework::Registry::instance();
    GroupPCManagerController* owner = registry.tryFind<GroupPCManagerController>();
    if (!owner) {
        owner = &registry.put(std::make_unique<GroupPCManagerController>());
    }
    // The switch belongs to the card opened last.
    owner->isBlack.setValue(user.isBlackState);
    // Derived before the return statement, because user is moved from there.
    const Members member = memberOf(user);
    return show(std::move(user), member);
}

OverlayHost::Id PCUserInfoWidget::show(FriendList user, Members member) {
    OverlayHost* host = OverlayHost::current();
    // Without an overlay host no card is created, and the caller gets 0 instead of an overlay id.
    if (!host) {
        return 0;
    }
    OverlayOptions options;
    options.maskColor = Qt::transparent;
    // closeCard() finds the card by this tag, so the two strings must stay identical.
    options.tag = QStringLiteral("user_info_card");
    return host->showOverlay(new PCUserInfoWidget(std::move(user), std::move(member)), options);
}

PCUserInfoWidget::PCUserInfoWidget(FriendList user, Members member, QWidget* parent)
    : QWidget(parent)
    , m_user(std::move(user))
    , m_member(std::move(member)) {
    setObjectName(QStringLiteral("userInfoCard"));
    setFixedWidth(kWidth);
    m_column = new QVBoxLayout(this);
    // The column and its margins are set once and outlive every rebuild. With kWidth at 448, the
    // side margins of 24 leave 400 pixels for the content.
    m_column->setContentsMargins(24, 24, 24, 20);
    m_column->setSpacing(0);
    build();
}

GroupPCManagerController* PCUserInfoWidget::controller() const {
    return framework::Registry::instance().tryFind<GroupPCManagerController>();
}

// Empties the column and fills it again from the current records. It runs from the constructor and
// after remark or blacklist changes, so it must work both on an empty column and on a filled one.
void PCUserInfoWidget::build() {
    framework::Registry& registry = framework::Registry::instance();
    GroupPCManagerController* owner = controller();
    if (!owner) {
        owner = &registry.put(std::make_unique<GroupPCManagerController>());
    }
    // Drops the isBlack listener of the previous build; otherwise each rebuild would add one more.
    for (const QMetaObject::Connection& connection : m_watches) {
        disconnect(connection);
    }
    m_watches.clear();
    // takeAt() hands over the item but not the widget in it, so both are disposed of separately.
    // The widget is hidden at once because deleteLater() only removes it when control returns to
    // the event loop, and until then it would show among the new content. Spacers have neither
    // widget nor layout and are simply deleted.
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->removeEventFilter(this);
            widget->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            // The icon row is a nested layout whose buttons are children of the card. Deleting the
            // layout alone would leave those buttons behind, so they are taken out one by one.
            while (QLayoutItem* child = inner->takeAt(0)) {
                if (QWidget* inside = child->widget()) {
                    inside->hide();
                    inside->deleteLater();
                }
                delete child;
            }
        }
        delete item;
    }
    // The complaint row and the switch are made only for a friend, so their pointers are cleared
    // here rather than left on widgets about to be deleted. The labels and the remark field are
    // reassigned in every build.
    m_actions.clear();
    m_complaint = nullptr;
    m_blacklist = nullptr;

    // The base block.
    auto* base = new QWidget(this);
    auto* baseRow = new QHBoxLayout(base);
    baseRow->setContentsMargins(0, 0, 0, 0);
    baseRow->setSpacing(16);
    ImageLoadOptions avatarOptions;
    avatarOptions.width = 72;
    avatarOptions.height = 72;
    avatarOptions.radius = 60;
    baseRow->addWidget(new ImageLoad(m_user.avatar.value_or(QString()), avatarOptions, base));
    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    const QString remark = m_user.friendRemark.value_or(QString());
    const QString nickname = m_user.nickName.value_or(QString());
    // The remark takes the title when there is one. With remark "Ann" and nickname "Rose" the
    // title is "Ann" and the line below names "Rose"; without a remark the title is "Rose" and
    // that line is hidden, as it would only repeat it.
    m_name = makePlainLabel(remark.isEmpty() ? nickname : remark, uiFont(18, 600), Qt::black, Qt::AlignLeft, base);
    m_name->setObjectName(QStringLiteral("userName"));
    names->addStretch(1);
    names->addWidget(m_name);
    m_nickname = makePlainLabel(text("info_name") + QStringLiteral(": ") + nickname, uiFont(12), QColor(0xFF8A8A99),
                                Qt::AlignLeft, base);
    m_nickname->setObjectName(QStringLiteral("userNickname"));
    m_nickname->setVisible(!remark.isEmpty());
    names->addWidget(m_nickname);
    m_number = makePlainLabel(text("user_im") + QStringLiteral(": ") + m_user.randomNo.value_or(QString()),
                              uiFont(12), QColor(0xFF8A8A99), Qt::AlignLeft, base);
    m_number->setObjectName(QStringLiteral("userNumber"));
    names->addWidget(m_number);
    names->addStretch(1);
    baseRow->addLayout(names, 1);
    m_column->addWidget(base);

    // The remark block.
    m_column->addSpacing(40);
    m_column->addWidget(makePlainLabel(text("user_remark"), uiFont(13, 600), Qt::black, Qt::AlignLeft, this));
    m_column->addSpacing(8);
    // The field starts empty and the present remark appears only as its placeholder, so what is
    // typed replaces the old remark as a whole.
    m_remark = infoField(QString(), this);
    m_remark->setObjectName(QStringLiteral("userRemarkField"));
    m_remark->setFixedHeight(48);
    m_remark->setPlaceholderText(remark.isEmpty() ? text("edit_mark_hit_tip") : remark);
    // Enter is caught in eventFilter(); the clearing loop above removes this filter again on the
    // next build.
    m_remark->installEventFilter(this);
    m_column->addWidget(m_remark);

    if (isFriend()) {
        m_column->addSpacing(12);
        auto* complaintContent = new QWidget;
        complaintContent->setFixedHeight(48);
        auto* complaintRow = new QHBoxLayout(complaintContent);
        complaintRow->setContentsMargins(0, 0, 0, 0);
        complaintRow->addWidget(makePlainLabel(text("complaint"), uiFont(14), Qt::black, Qt::AlignLeft | Qt::AlignVCenter,
                                               complaintContent),
                                1);
        complaintRow->addWidget(makePlainLabel(QStringLiteral("›"), uiFont(20), QColor(0xFF9A9AA5), Qt::AlignCenter,
                                               complaintContent));
        auto* complaintButton = new ThrottleButton([this] { complaint(); }, complaintContent, this);
        complaintButton->setObjectName(QStringLiteral("complaintRow"));
        m_complaint = complaintButton;
        m_column->addWidget(complaintButton);

        auto* blackRow = new QWidget(this);
        blackRow->setObjectName(QStringLiteral("blacklistRow"));
        blackRow->setFixedHeight(48);
        auto* blackLayout = new QHBoxLayout(blackRow);
        blackLayout->setContentsMargins(0, 0, 0, 0);
        blackLayout->addWidget(
            makePlainLabel(text("goto_black_list"), uiFont(14), Qt::black, Qt::AlignLeft | Qt::AlignVCenter, blackRow), 1);
        // The position comes from the shared isBlack value, so a rebuild shows what the controller
        // holds at that moment.
        m_blacklist = new UiSwitch(
            owner->isBlack.value(), QColor(kMessagingViolet), [this](bool on) { switchBlacklist(on); },
            blackRow);
        m_blacklist->setObjectName(QStringLiteral("blacklistSwitch"));
        blackLayout->addWidget(m_blacklist);
        m_column->addWidget(blackRow);
        // Guards the listener against a switch that has already been deleted.
        QPointer<UiSwitch> shown = m_blacklist;
        m_watches << owner->isBlack.listen(this, [shown](bool on) {
            if (shown) {
                shown->setValue(on);
            }
        });
    }

    // The action icons, right-aligned; each closes the card first.
    m_column->addSpacing(16);
    auto* icons = new QHBoxLayout;
    icons->setSpacing(16);
    icons->addStretch(1);
    // Captures by reference, which is fine only because it is called within build(). The tap
    // handlers outlive this call and therefore capture by value. The asset name doubles as the
    // button's object name.
    const auto action = [&](const char* name, std::function<void()> tap) {
        auto* picture =
            new AssetPicture(QString::fromLatin1(name), QSizeF(33.33, 33.33), QColor(kMessagingViolet));
        auto* button = new ThrottleButton(std::move(tap), picture, this);
        button->setObjectName(QString::fromLatin1(name));
        icons->addWidget(button);
        m_actions.append(button);
    };
    // The friend actions close the card before using the manager and the record, so they work from
    // a guarded pointer and a copy instead of the card's fields.
    QPointer<GroupPCManagerController> manager = owner;
    const FriendList user = m_user;
    if (isFriend()) {
        action("ic_forward", [this, manager, user] {
            closeCard();
            if (manager) {
                manager->shareFriendInfoCard(user);
            }
        });
        action("ic_send_message", [this, manager, user] {
            closeCard();
            if (manager) {
                framework::startTask(manager->buildMessage(user), QStringLiteral("buildMessage"));
            }
        });
    } else {
        action("ic_add_friend", [this] { showAddFriendAlert(); });
    }
    m_column->addLayout(icons);
    // The width is fixed, so this only fits the height, which differs between a friend's card and
    // the shorter one for anyone else.
    adjustSize();
}

bool PCUserInfoWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_remark && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Key_Return is the main key and Key_Enter the one on the keypad; both submit.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            submitRemark(m_remark->text());
            // Returning true consumes the key, so the line edit itself does not handle it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// For a friend the remark is saved through IMCommonUtil, and the card is rebuilt only after
// success. A failed save leaves the records and the typed text as they were.
void PCUserInfoWidget::submitRemark(const QString& typed) {
    if (!isFriend()) {
        // Kept for the friend request; nothing goes to the server.
        if (GroupPCManagerController* owner = controller()) {
            owner->remarkController.setValue(typed);
        }
        return;
    }
    GroupPCManagerController* owner = controller();
    if (!owner) {
        return;
    }
    QPointer<PCUserInfoWidget> self(this);
    // The lambda captures nothing on purpose: the lambda object is gone once submitRemark()
    // returns, while parameters are kept in the coroutine's own frame across the co_await.
    auto save = [](QPointer<PCUserInfoWidget> card, FriendList user, QString remark) -> QCoro::Task<> {
        auto saving = IMCommonUtil::instance().pcChangeRemark(std::move(user), remark);
        const bool saved = co_await saving;
        // The card may have been closed during the wait, so the pointer is checked again before
        // its records are touched.
        if (saved && card) {
            card->m_user.friendRemark = remark;
            card->m_member.friendRemark = remark.isEmpty() ? std::nullopt : std::optional<QString>(remark);
            card->build();
        }
    };
    framework::startTask(save(self, m_user, typed), QStringLiteral("card remark"));
}

void PCUserInfoWidget::switchBlacklist(bool on) {
    GroupPCManagerController* owner = controller();
    if (!owner) {
        return;
    }
    QPointer<PCUserInfoWidget> self(this);
    QPointer<GroupPCManagerController> manager(owner);
    auto change = [](QPointer<PCUserInfoWidget> card, QPointer<GroupPCManagerController> controller,
                     bool value) -> QCoro::Task<> {
        if (!card || !controller) {
            co_return;
        }
        // The controller receives the card's own record and a callback that opens the
        // confirmation; the controller decides whether to call it.
        auto changing = controller->addOrRemoveBlackList(value, &card->m_user, [card] {
            if (card) {
                card->showPullBlackDialog();
            }
        });
        co_await std::move(changing);
        // Only switching off rebuilds here. When switching on, the rebuild comes from the
        // confirmation's handlers.
        if (card && !value) {
            card->build();
        }
    };
    framework::startTask(change(self, manager, on), QStringLiteral("blacklist switch"));
}

// Both handlers hold the card through a QPointer, because the pop-up is a separate overlay and can
// outlast it.
void PCUserInfoWidget::showPullBlackDialog() {
    QPointer<PCUserInfoWidget> self(this);
    MyPopUpOptions options;
    options.onDismiss = [self] {
        // However the pop-up closes, the switch goes off until a confirmed request succeeds.
        if (!self) {
            return;
        }
        // Back to 0 first, so that pullBlackDialog() reports no open dialog and a later confirm
        // does not dismiss a stale id.
        self->m_pullBlackDialog = 0;
        if (GroupPCManagerController* owner = self->controller()) {
            owner->isBlack.setValue(false);
        }
        self->m_user.isBlackState = false;
        self->build();
    };
    m_pullBlackDialog = showMyPopUp(
        text("goto_black_list"), text("cancel"), text("pull_black"), text("submit_black_alert"),
        [self] {
            if (!self) {
                return;
            }
            // The pop-up is dismissed before the request starts, so that the reset in onDismiss
            // does not overwrite a later success.
            if (OverlayHost* host = OverlayHost::current(); host && self->m_pullBlackDialog != 0) {
                host->dismissId(self->m_pullBlackDialog);
            }
            GroupPCManagerController* owner = self->controller();
            if (!owner) {
                return;
            }
            auto confirm = [](QPointer<PCUserInfoWidget> card, QPointer<GroupPCManagerController> controller) -> QCoro::Task<> {
                if (!card || !controller) {
                    co_return;
                }
                // The callback rebuilds the card, and the new switch then takes its position from
                // isBlack.
                auto pulling = controller->onSurePullBlack(&card->m_user, [card] {
                    if (card) {
                        card->build();
                    }
                });
                co_await std::move(pulling);
            };
            framework::startTask(confirm(self, QPointer<GroupPCManagerController>(owner)), QStringLiteral("pull black"));
        },
        options);
}

// Unlike the icon actions, this leaves the card open beneath the complaint dialog.
void PCUserInfoWidget::complaint() {
    if (GroupPCManagerController* owner = controller()) {
        // The complaint names the user of this card, through the controller's fields.
        owner->complaintContact = m_user;
        // Runs after complaintContact is set and before the dialog is shown, so the controller's
        // fields are ready when it opens.
        setGroupComplaintFields(owner);
    }
    GroupPCComplaintDialog::show();
}

void PCUserInfoWidget::showAddFriendAlert() {
    // Without a controller the card still closes, but no friend request view opens.
    GroupPCManagerController* owner = controller();
    closeCard();
    if (!owner) {
        return;
    }
    owner->resetGreeting();
    GroupPCAddMemberToFriendView::show(m_user);
}

// Works through the overlay host by tag and does nothing when there is no host.
void PCUserInfoWidget::closeCard() {
    if (OverlayHost* host = OverlayHost::current()) {
        host->dismissTag(QStringLiteral("user_info_card"));
    }
}

void PCUserInfoWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0xFFE6E6EB));
    painter.setBrush(Qt::white);
    // A one-pixel pen is centred on its path, so the half-pixel inset keeps the border inside the
    // widget and sharp. At a width of 448 the path runs from 0.5 to 447.5 and the stroke covers
    // exactly 0 to 448.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

} // namespace app
