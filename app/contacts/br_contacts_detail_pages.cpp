/*
 * Builds the contact page and its settings page, both over the same ContactsDeatilsController.
 * Each view draws itself in rebuild(), once in the constructor and again when refreshFlag changes,
 * with the controller's predicates choosing the optional parts. Taps go back to the controller,
 * the longer actions as started tasks. The block switch also follows isBlacklisted directly, and
 * its confirmation pop-up resets that flag when the user does not go through with the block.
 */
#include "app/contacts/br_contacts_detail_pages.h"
#include "app/core/translation_service.h"

#include "app/contacts/contacts_details_controller.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/contact_cards.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/grapheme_limit.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/settings_rows.h"
#include "app/ui_kit/ui_text.h"
#include "framework/navigator.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace app {

namespace {

void whiteGround(QWidget* widget) {
    fillBackground(widget, Qt::white);
}

// A scrollable white column; answers its layout.
QVBoxLayout* scrollColumn(QVBoxLayout* page, QWidget* owner) {
    auto* scroll = new QScrollArea(owner);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content widget follows the viewport's width, so the rows stretch with the page;
    // otherwise it would keep its own preferred size.
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    whiteGround(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(8);
    // The content already has its layout when it is handed over; a layout added afterwards could
    // leave the content unshown.
    scroll->setWidget(content);
    page->addWidget(scroll, 1);
    return column;
}

// The remark row of both pages: the edit icon on its violet tile, the text and an arrow.
CommonSettingsItem* makeRemarkRow(const QString& title, QPointer<ContactsDeatilsController> controller,
                                  QWidget* parent) {
    CommonSettingsItemOptions options;
    options.iconLeft = QStringLiteral("ic_edit");
    options.isShowLeftIcon = true;
    options.isShowRightArrow = true;
    options.height = 54;
    // The tap is reported even when the controller has gone; only the remark change depends on it.
    options.onItemTap = [controller] {
        reportUsage(QStringLiteral("aaz***002"));
        if (controller) {
            controller->changeRemark();
        }
    };
    auto* row = new CommonSettingsItem(title, options, parent);
    row->setObjectName(QStringLiteral("remarkRow"));
    return row;
}

} // namespace

// ---- The contact page ----

BrContactsDetailView::BrContactsDetailView(QWidget* parent)
    : QWidget(parent)
    , m_controller(&contactsDeatilsController()) {
    setObjectName(QStringLiteral("brContactsDetailView"));
    whiteGround(this);
    m_page = new QVBoxLayout(this);
    m_page->setContentsMargins(0, 0, 0, 0);
    m_page->setSpacing(0);
    rebuild();
    m_controller->refreshFlag.listen(this, [this](bool) { rebuild(); });
}

// Draws the whole page again, app bar included, since the title depends on whether the contact is
// still to be added. The scroll column and the button column are made anew on each run.
void BrContactsDetailView::rebuild() {
    clearLayout(m_page);
    // These three widgets are made only under conditions, so they have to be null when their
    // condition fails. The other pointers get a new value on each run.
    m_request = nullptr;
    m_send = nullptr;
    m_add = nullptr;
    QPointer<ContactsDeatilsController> controller = m_controller;
    // A copy for drawing only. The tap handlers read friendInfo from the controller again, so they
    // act on the contact as it is at the tap.
    const std::optional<FriendList> contact = controller ? controller->friendInfo : std::nullopt;
    const bool adding = controller && controller->showAddFriend();

    ImAppBarOptions bar;
    // Created without a parent and handed to the app bar through bar.list. The tap passes the
    // current contact to the settings route, or an empty QVariant when there is none.
    auto* more = new CommonAssetsImageButton(
        [controller] {
            if (framework::Navigator* navigator = framework::Navigator::instance(); navigator && controller) {
                navigator->tryOpen(QStringLiteral("/contacts-details-setting"),
                                   controller->friendInfo ? QVariant::fromValue(*controller->friendInfo)
                                                          : QVariant());
            }
        },
        QStringLiteral("ic_more"), 24, 24, QMargins(8, 8, 8, 8));
    more->setObjectName(QStringLiteral("moreAction"));
    m_more = more;
    bar.list = {more};
    m_bar = imAppBar(text(adding ? "add_friends" : "friend_details"), this, bar);
    m_page->addWidget(m_bar);

    m_content = scrollColumn(m_page, this);
    // A missing remark and an empty one are treated alike. With "Bob" both the header and the row
    // show "Bob"; with none the header gets nullopt and the row falls back to its "user_remark"
    // caption.
    const QString remark = contact ? contact->friendRemark.value_or(QString()) : QString();
    m_header = new NewCommonInfo(contact ? contact->avatar.value_or(QString()) : QString(),
                                 contact ? contact->nickName.value_or(QString()) : QString(),
                                 contact ? contact->randomNo : std::nullopt, 63, 63,
                                 remark.isEmpty() ? std::nullopt : std::optional<QString>(remark), this);
    m_header->setObjectName(QStringLiteral("contactHeader"));
    m_content->addWidget(m_header);
    m_content->addSpacing(12);
    m_remarkRow = makeRemarkRow(remark.isEmpty() ? text("user_remark") : remark, controller, this);
    m_content->addWidget(m_remarkRow);

    if (adding) {
        m_content->addSpacing(16);
        m_content->addWidget(makePlainLabel(text("request_add_contacts_tip"), uiFont(13, 600), Qt::black,
                                            Qt::AlignLeft, this));
        m_request = new QPlainTextEdit(this);
        m_request->setObjectName(QStringLiteral("requestField"));
        m_request->setFont(uiFont(14));
        m_request->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #F7F7FC; border: none; "
                                                "border-radius: 10px; padding: 6px; }"));
        // The height comes from the field's own font, so the font is set first. A line spacing of
        // 18 gives 18 * 3 + 24 = 78 pixels.
        const int line = QFontMetrics(m_request->font()).lineSpacing();
        m_request->setFixedHeight(line * kRequestLines + 24);
        // The controller needs no null check here, because adding is true only with a live one.
        // The text is filled in before textChanged is connected, so drawing the page does not
        // write back to the controller.
        m_request->setPlainText(controller->requestTextController.value());
        limitGraphemes(m_request, kRequestLimit);
        // The handler keeps its own pointer to the field that sent the signal, as m_request is
        // reset by the next rebuild.
        QPlainTextEdit* field = m_request;
        // Each edit is stored in the controller at once, which is how the typed request survives a
        // rebuild: the new field is filled from the same value.
        connect(m_request, &QPlainTextEdit::textChanged, this, [controller, field] {
            if (controller) {
                controller->requestTextController.setValue(field->toPlainText());
            }
        });
        m_content->addWidget(m_request);
    }
    // Takes the spare height, so that the rows stay at the top of the column.
    m_content->addStretch(1);

    // The buttons sit in the page's layout and not in the scroll area, so they stay at the bottom
    // while the content scrolls.
    m_buttons = new QVBoxLayout;
    m_buttons->setContentsMargins(20, 8, 20, 24);
    m_buttons->setSpacing(12);
    // This condition and the one for the add button are tested separately, so the page can show
    // either, both or neither, with "send" above "add".
    if (controller && controller->showSendMessageButton()) {
        auto* send = new CommonButton(
            [controller] {
                reportUsage(QStringLiteral("aaz***006"));
                if (controller) {
                    framework::startTask(controller->sendChannel(), QStringLiteral("sendChannel"));
                }
            },
            text("send_message"), kFillWidth, {}, this);
        send->setObjectName(QStringLiteral("sendButton"));
        m_send = send;
        m_buttons->addWidget(send);
    }
    if (adding) {
        auto* add = new CommonButton(
            [controller] {
                reportUsage(QStringLiteral("aaz***005"));
                // The contact is checked at the tap as well, since friendInfo may have been
                // emptied after the button was drawn and dereferencing it would then be undefined.
                if (controller && controller->friendInfo) {
                    framework::startTask(controller->addFriends(*controller->friendInfo),
                                         QStringLiteral("addFriends"));
                }
            },
            text("add_contacts"), kFillWidth, {}, this);
        add->setObjectName(QStringLiteral("addButton"));
        m_add = add;
        m_buttons->addWidget(add);
    }
    m_page->addLayout(m_buttons);
}

void BrContactsDetailView::mousePressEvent(QMouseEvent* event) {
    // A press beside the request field closes the keyboard.
    if (m_request) {
        m_request->clearFocus();
    }
    QWidget::mousePressEvent(event);
}

// ---- The settings page ----

ContactsDetailSettingView::ContactsDetailSettingView(QWidget* parent)
    : QWidget(parent)
    , m_controller(&contactsDeatilsController()) {
    setObjectName(QStringLiteral("contactsDetailSettingView"));
    whiteGround(this);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(imAppBar(text("information_setting"), this));
    // Only this column is refilled by rebuild(); the app bar above it is made once and stays.
    m_list = scrollColumn(page, this);
    rebuild();
    m_controller->refreshFlag.listen(this, [this](bool) { rebuild(); });
    // The switch follows the flag in place: the flag changes inside the switch's own toggle.
    m_controller->isBlacklisted.listen(this, [this](bool blocked) {
        // The row exists only for a friend, so a flag change for another contact has no switch to
        // move.
        if (m_blacklist && m_blacklist->switchButton()) {
            m_blacklist->switchButton()->setValue(blocked);
        }
    });
}

// Returns a function that receives the blocking action and asks the user before running it. The
// controller is held weakly, since the pop-up may still be open when it goes.
ContactsDeatilsController::BlockConfirmation ContactsDetailSettingView::blockConfirmation(
    QPointer<ContactsDeatilsController> controller) {
    return [controller](std::function<void()> block) {
        // The id is known only once showMyPopUp() has returned, yet the button handlers passed to
        // that call need it. They share this holder and read it when pressed.
        auto popUp = std::make_shared<OverlayHost::Id>(0);
        // Set by either button; any other close turns the switch off on the next turn of the event loop.
        auto answered = std::make_shared<bool>(false);
        const auto close = [popUp] {
            if (OverlayHost* host = OverlayHost::current()) {
                host->dismissId(*popUp);
            }
        };
        MyPopUpOptions options;
        options.colorTextOk = QColor(kBlockConfirmColor);
        options.functionCancel = [controller, answered, close] {
            *answered = true;
            if (controller) {
                // The switch is not touched here: the settings page listens to isBlacklisted and
                // moves it back.
                controller->isBlacklisted.setValue(false);
            }
            close();
        };
        options.onDismiss = [controller, answered] {
            // The check waits one turn, so an answer marked in the same turn as the close is seen.
            // After "sure" answered is true and the switch stays on; after a close without a
            // button it is false and the flag is reset. With the controller as context, the call
            // is dropped if the controller is destroyed first.
            QTimer::singleShot(0, controller, [controller, answered] {
                if (controller && !*answered) {
                    controller->isBlacklisted.setValue(false);
                }
            });
        };
        *popUp = showMyPopUp(text("sure"), text("cancel"), text("goto_black_list"), text("submit_black_alert"),
                             [answered, block = std::move(block), close] {
                                 *answered = true;
                                 // An empty std::function throws when called, so it is tested
                                 // first. The answer is already marked by now, before the action
                                 // runs and the pop-up closes.
                                 if (block) {
                                     block();
                                 }
                                 close();
                             },
                             options);
    };
}

CommonSettingsItem* ContactsDetailSettingView::blockCell() {
    QPointer<ContactsDeatilsController> controller = m_controller;
    if (!controller || !controller->showDeleteFriendButton()) {
        return nullptr;
    }
    CommonSettingsItemOptions block;
    block.iconLeft = QStringLiteral("ic_block");
    block.isShowLeftIcon = true;
    block.iconColor = QColor(kBlockIconColor);
    block.isShowRightSwitchButton = true;
    // A new row starts from the controller's flag; later changes reach it through the
    // isBlacklisted listener.
    block.switchOn = controller->isBlacklisted.value();
    block.height = kBlockRowHeight;
    block.onItemTap = [] { reportUsage(QStringLiteral("aaz***004")); };
    // The handler leaves the flag to the controller, which gets the wanted state together with the
    // confirmation to ask with.
    block.onSwitch = [controller](bool blocked) {
        if (controller) {
            framework::startTask(controller->addOrRemoveBlackList(blocked, blockConfirmation(controller)),
                                 QStringLiteral("addOrRemoveBlackList"));
        }
    };
    auto* row = new CommonSettingsItem(text("goto_black_list"), block, this);
    row->setObjectName(QStringLiteral("blacklistRow"));
    return row;
}

// The list is written in the order in which rebuild() adds the rows, and both must change
// together. For a friend it gives four rows, otherwise only the remark and the complaint.
QList<CommonSettingsItem*> ContactsDetailSettingView::rows() const {
    QList<CommonSettingsItem*> shown;
    for (CommonSettingsItem* row : {m_remark, m_blacklist, m_complaint, m_delete}) {
        if (row) {
            shown.append(row);
        }
    }
    return shown;
}

void ContactsDetailSettingView::rebuild() {
    clearLayout(m_list);
    // Only the two rows that depend on friendship need a reset; the remark and complaint rows are
    // replaced on each run.
    m_blacklist = nullptr;
    m_delete = nullptr;
    QPointer<ContactsDeatilsController> controller = m_controller;
    const bool isFriend = controller && controller->showDeleteFriendButton();

    m_remark = makeRemarkRow(text("user_remark"), controller, this);
    m_list->addWidget(m_remark);

    // blockCell() tests the same predicate as isFriend above, so the block and delete rows appear
    // together.
    m_blacklist = blockCell();
    if (m_blacklist) {
        m_list->addWidget(m_blacklist);
    }

    CommonSettingsItemOptions complaint;
    complaint.iconLeft = QStringLiteral("ic_report");
    complaint.isShowLeftIcon = true;
    complaint.isShowRightArrow = true;
    complaint.height = 54;
    complaint.onItemTap = [controller] {
        reportUsage(QStringLiteral("aaz***003"));
        if (controller) {
            controller->gotoAccountComplaintPage(controller->friendInfo);
        }
    };
    m_complaint = new CommonSettingsItem(text("complaint"), complaint, this);
    m_complaint->setObjectName(QStringLiteral("complaintRow"));
    m_list->addWidget(m_complaint);

    if (isFriend) {
        CommonSettingsItemOptions remove;
        remove.iconLeft = QStringLiteral("ic_delete_");
        remove.isShowLeftIcon = true;
        remove.iconColor = QColor(0xFFFA5151);
        remove.isShowRightArrow = true;
        remove.height = 54;
        remove.onItemTap = [controller] {
            reportUsage(QStringLiteral("aaz***007"));
            // The name is looked up at the tap and is empty when the contact or its nickname is
            // missing; it fills the placeholder of the confirmation text.
            const QString name = controller && controller->friendInfo
                                     ? controller->friendInfo->nickName.value_or(QString())
                                     : QString();
            auto popUp = std::make_shared<OverlayHost::Id>(0);
            *popUp = showMyPopUp(
                text("delete"), text("cancel"), text("delete_friends"),
                framework::translateArgs(QStringLiteral("delete_friends_tips"), {name}), [popUp, controller] {
                    // The pop-up is closed before the deletion starts, so it does not stay open
                    // while the task runs.
                    if (OverlayHost* host = OverlayHost::current()) {
                        host->dismissId(*popUp);
                    }
                    if (controller) {
                        framework::startTask(controller->deleteFriend(), QStringLiteral("deleteFriend"));
                    }
                });
        };
        m_delete = new CommonSettingsItem(text("delete_friends"), remove, this);
        m_delete->setObjectName(QStringLiteral("deleteRow"));
        m_list->addWidget(m_delete);
    }
    m_list->addStretch(1);
}

namespace {
// Runs during static initialisation. The binding goes along with the page, for the controller that
// the view's constructor asks for.
const bool kDetailsRegistered = PageSources::registerPage(
    QStringLiteral("/contacts-deatils"),
    {[]() -> QWidget* { return new BrContactsDetailView; }, std::make_shared<ContactsDeatilsBinding>()});
// No binding is given here: the settings page takes its controller from
// contactsDeatilsController() in its constructor.
const bool kSettingRegistered =
    PageSources::registerPage(QStringLiteral("/contacts-details-setting"),
                              {[]() -> QWidget* { return new ContactsDetailSettingView; }, {}});
} // namespace

} // namespace app
