/*
 * Draws one of two panels into a single column, a service account's or a contact's, from records
 * held by a shared controller. A change of the controller's refresh flag or of its service flag
 * runs rebuild(), which empties the column, resets the part pointers and draws the branch the
 * service flag selects. The records therefore have to be stored before either flag is changed.
 * Clicks and the Return key start tasks on the controller or the messaging helper instead of
 * changing the widgets here. The box field and the white card are also used by the request review
 * panel.
 */
#include "app/contacts/pc_contacts_details_view.h"
#include "app/core/translation_service.h"

#include "app/contacts/contacts_details_controller.h"
#include "app/messaging/im_common_util.h"
#include "app/ui_kit/alert_dialogs.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/ui_text.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <memory>

namespace app {

namespace {

constexpr int kSideMargin = 40;

// Looks the host up at the moment of closing, so a callback that runs when there is no current
// host does nothing.
void closeOverlay(OverlayHost::Id id) {
    if (OverlayHost* host = OverlayHost::current()) {
        host->dismissId(id);
    }
}

} // namespace

void showFollowConfirmation(const QString& title, std::function<void()> follow) {
    // The callbacks need the dialog's id, but it is known only after showPcAlterDialog has
    // returned. They share this cell instead: it starts at 0, the assignment below fills it, and
    // they read it when a button is pressed. The shared pointer keeps it alive after this function
    // has returned.
    auto dialog = std::make_shared<OverlayHost::Id>(0);
    PcAlterDialogOptions options;
    options.sureBtnText = text("attention");
    *dialog = showPcAlterDialog(
        title, [dialog] { closeOverlay(*dialog); },
        [dialog, follow = std::move(follow)] {
            closeOverlay(*dialog);
            // Called without a check, so callers must pass a non-empty function: an empty
            // std::function throws when called.
            follow();
        },
        options);
}

QLineEdit* pcBoxField(const QString& value, const QString& hint, bool readOnly, QWidget* parent) {
    auto* field = new QLineEdit(value, parent);
    field->setPlaceholderText(hint);
    // A read-only line edit still lets its text be selected and copied, which is how the number
    // fields are used.
    field->setReadOnly(readOnly);
    field->setFixedHeight(44);
    field->setFont(uiFont(14));
    field->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: none; border-radius: 8px; "
                                        "padding: 0 12px; color: #1A1A1A; }"));
    return field;
}

// ---- The summary card ----

PcCommonInfo::PcCommonInfo(const QString& avatar, const QString& name, const QString& remark, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("pcCommonInfo"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kSideInset, kTopInset, kSideInset, kTopInset);
    row->setSpacing(10);
    ImageLoadOptions round;
    round.width = kAvatarSide;
    round.height = kAvatarSide;
    // Larger than half of the 52-pixel side (26), the radius at which a square becomes a circle.
    round.radius = 88;
    row->addWidget(new ImageLoad(avatar, round, this));
    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    // This stretch and the equal one after the labels keep the text centred beside the avatar,
    // whether there is one line or two.
    names->addStretch(1);
    m_name = makePlainLabel(name, uiFont(16, 500), QColor(kNameColor), Qt::AlignLeft | Qt::AlignVCenter, this);
    m_name->setObjectName(QStringLiteral("cardName"));
    names->addWidget(m_name);
    if (!remark.isEmpty()) {
        m_second =
            makePlainLabel(remark, uiFont(12, 500), QColor(0, 0, 0, 128), Qt::AlignLeft | Qt::AlignVCenter, this);
        m_second->setObjectName(QStringLiteral("cardSecondLine"));
        names->addWidget(m_second);
    }
    names->addStretch(1);
    row->addLayout(names, 1);
}

// The card draws its own white ground. The corners outside the rounded rectangle are left
// unpainted, so the panel's grey shows through them.
void PcCommonInfo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(rect(), kRadius, kRadius);
}

// ---- The panel ----

PcContactsDetailsView::PcContactsDetailsView(QWidget* parent)
    : QWidget(parent)
    , m_controller(&contactsDeatilsController()) {
    setObjectName(QStringLiteral("pcContactsDetailsView"));
    fillBackground(this, QColor(kPcPanelGround));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(kSideMargin, 40, kSideMargin, 40);
    m_column->setSpacing(0);
    // The values are ignored, since either change means a full redraw. Going from a contact to a
    // service changes both, so the panel may be drawn twice in a row.
    m_controller->refreshFlag.listen(this, [this](bool) { rebuild(); });
    m_controller->isService.listen(this, [this](bool) { rebuild(); });
    // The first draw takes whatever the controller holds now, such as a record stored before this
    // panel was made.
    rebuild();
}

// Reads the controller's present flag, not which panel was drawn last, and answers false once the
// controller is gone.
bool PcContactsDetailsView::showsService() const {
    return m_controller && m_controller->isService.value();
}

void PcContactsDetailsView::rebuild() {
    // The part pointers are plain pointers to widgets that clearLayout takes down, so they are
    // reset at once. Each branch sets just its own parts: after a service panel has been drawn,
    // card() and remarkField() stay null.
    clearLayout(m_column);
    m_serviceButton = nullptr;
    m_serviceNumber = nullptr;
    m_card = nullptr;
    m_remark = nullptr;
    m_im = nullptr;
    m_delete = nullptr;
    m_send = nullptr;
    // The guarded pointer turns null when the controller is destroyed; the column then stays
    // empty.
    if (!m_controller) {
        return;
    }
    if (showsService()) {
        buildService(m_column);
    } else {
        buildContact(m_column);
    }
}

void PcContactsDetailsView::buildService(QVBoxLayout* column) {
    const std::optional<ServiceModel>& service = m_controller->serviceInfo;
    // One part of the spare height goes above the block and two parts below it, so it sits higher
    // than the middle: of 300 spare pixels, 100 are above and 200 below.
    column->addStretch(1);
    ImageLoadOptions square;
    square.width = 128;
    square.height = 128;
    square.radius = 12;
    auto* avatar =
        new ImageLoad(service ? service->serviceAvatar.value_or(QString()) : QString(), square, this);
    avatar->setObjectName(QStringLiteral("serviceAvatar"));
    column->addWidget(avatar, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto* name = makePlainLabel(service ? service->serviceName.value_or(QString()) : QString(),
                                uiFont(18, 600), Qt::black, Qt::AlignCenter, this);
    name->setObjectName(QStringLiteral("serviceName"));
    column->addWidget(name);
    column->addSpacing(8);
    m_serviceNumber = makePlainLabel(QStringLiteral("IM号:") +
                                         (service ? service->randomNo.value_or(QString()) : QString()),
                                     uiFont(13), QColor(0xFF8E8E93), Qt::AlignCenter, this);
    m_serviceNumber->setObjectName(QStringLiteral("serviceNumber"));
    column->addWidget(m_serviceNumber);
    column->addSpacing(32);
    // Takes both a record and an isFriend of 0 to offer the follow label. A missing record shows
    // empty texts and the chat label.
    const bool follow = service && service->isFriend == 0;
    QPointer<PcContactsDetailsView> self(this);
    // One handler serves both labels. The label does not decide what a click does: the controller
    // does, and the confirmation appears when it calls back with a title. That call may come after
    // the panel has gone, so self is checked again inside it.
    auto* button = new CommonButton(
        [self] {
            if (self && self->m_controller) {
                self->m_controller->serviceSendChannel([self](const QString& title) {
                    if (self) {
                        self->showAttentionDialog(title);
                    }
                });
            }
        },
        text(follow ? "attention" : "send_message"), 240, {}, this);
    button->setObjectName(QStringLiteral("serviceButton"));
    m_serviceButton = button;
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(2);
}

void PcContactsDetailsView::showAttentionDialog(const QString& title) {
    // The dialog holds the guarded controller and not this panel, so confirming still works if the
    // panel was destroyed while the dialog was open.
    QPointer<ContactsDeatilsController> controller = m_controller;
    showFollowConfirmation(title, [controller] {
        if (controller) {
            framework::startTask(controller->attentionServiceRandomNo(), QStringLiteral("attentionServiceRandomNo"));
        }
    });
}

void PcContactsDetailsView::buildContact(QVBoxLayout* column) {
    const std::optional<FriendList>& contact = m_controller->friendInfo;
    // Used twice, as the card's second line and as the text to edit. Typing changes just the
    // field; the card keeps the old remark until a rebuild reads a changed record.
    const QString remark = contact ? contact->friendRemark.value_or(QString()) : QString();
    m_card = new PcCommonInfo(contact ? contact->avatar.value_or(QString()) : QString(),
                              contact ? contact->nickName.value_or(QString()) : QString(), remark, this);
    column->addWidget(m_card);
    column->addSpacing(24);

    column->addWidget(makePlainLabel(text("user_remark"), uiFont(13, 600), Qt::black, Qt::AlignLeft, this));
    column->addSpacing(8);
    m_remark = pcBoxField(remark, text("Click_to_edit_notes"), false, this);
    m_remark->setObjectName(QStringLiteral("remarkField"));
    // Sends the field's key presses through eventFilter(), where Return saves the remark.
    m_remark->installEventFilter(this);
    column->addWidget(m_remark);
    column->addSpacing(20);

    column->addWidget(makePlainLabel(text("user_im"), uiFont(13, 600), Qt::black, Qt::AlignLeft, this));
    column->addSpacing(8);
    m_im = pcBoxField(contact ? contact->imCode() : QString(), QString(), true, this);
    m_im->setObjectName(QStringLiteral("imField"));
    column->addWidget(m_im);
    column->addSpacing(40);

    // Both buttons show whatever the contact is.
    QPointer<ContactsDeatilsController> controller = m_controller;
    CommonButtonOptions red;
    red.color = Qt::white;
    red.hoverColor = QColor(0xFFF2F2F5);
    red.textColor = QColor(0xFFFA5151);
    auto* remove = new CommonButton(
        [controller] {
            // The same shared id as in showFollowConfirmation(). The button merely asks; deletion
            // starts in the confirm callback, after the popup is closed and if the controller
            // still exists.
            auto popUp = std::make_shared<OverlayHost::Id>(0);
            *popUp = showMyPopUp(text("confirm"), text("cancel"), text("delete_friends"),
                                 text("group_chat_delete_tip"), [popUp, controller] {
                                     closeOverlay(*popUp);
                                     if (controller) {
                                         framework::startTask(controller->deleteFriend(),
                                                              QStringLiteral("deleteFriend"));
                                     }
                                 });
        },
        text("delete_friends"), kFillWidth, red, this);
    remove->setObjectName(QStringLiteral("deleteButton"));
    m_delete = remove;
    column->addWidget(remove);
    column->addSpacing(12);
    auto* send = new CommonButton(
        [controller] {
            if (controller) {
                framework::startTask(controller->sendChannel(), QStringLiteral("sendChannel"));
            }
        },
        text("send_message"), kFillWidth, {}, this);
    send->setObjectName(QStringLiteral("sendButton"));
    m_send = send;
    column->addWidget(send);
    column->addStretch(1);
}

bool PcContactsDetailsView::eventFilter(QObject* watched, QEvent* event) {
    // Compared with the current field, so events from a field that a rebuild has replaced pass
    // through. While the service panel shows, m_remark is null and nothing matches.
    if (watched == m_remark && m_remark && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Qt reports the main key as Key_Return and the one on the number pad as Key_Enter.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Saved also when unchanged: the server and the other clients get it again.
            if (m_controller) {
                // The lambda captures nothing on purpose: a coroutine copies its parameters into
                // its own frame, while captures stay in the lambda object, which is gone when this
                // block ends. Capturing the record or the text would leave the waiting task
                // reading destroyed data.
                auto save = [](std::optional<FriendList> contact, QString remark) -> QCoro::Task<> {
                    (void)co_await IMCommonUtil::instance().pcChangeRemark(std::move(contact),
                                                                           std::move(remark));
                };
                framework::startTask(save(m_controller->friendInfo, m_remark->text()),
                                     QStringLiteral("pcChangeRemark"));
            }
            // Swallowed even without a controller, so the line edit does not handle Return as
            // well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace app
