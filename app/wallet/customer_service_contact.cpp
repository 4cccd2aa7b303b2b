/*
 * Takes the user from a wallet page to the chat with a customer-service agent. The agents are
 * loaded and shown in a dialog; a tapped row fetches that agent's contact record, and sendChannel
 * then opens the chat or first has a temporary contact made, after which the record is read again
 * and sendChannel runs a second time. The steps hand the record on through the agent member and
 * are told apart by the number in m_choice. After a wait, a step checks that the owning controller
 * lives and, once an agent is chosen, that the choice is still the latest, before it touches
 * members.
 */
#include "app/wallet/customer_service_contact.h"

#include "app/contacts/pc_main_contact_controller.h"
#include "app/core/file_utils.h"
#include "app/core/translation_service.h"
#include "app/core/user_notices.h"
#include "app/messaging/contact_conversations.h"
#include "app/messaging/message_controller.h"
#include "app/service/http/repository_impl.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/main_destination.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "app/ui_kit/ui_timers.h"
#include "app/wallet/wallet_controller.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace {

const QColor kServiceText(0xFF333333);
const QColor kServiceGrey(0xFF8A8A8A);
const QColor kServiceDivider(0xFFEDEDED);
const QColor kServiceRed(0xFFE53935);

// Sizes are in pixels, not points.
QFont serviceFont(int pixels, bool bold = false)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

CustomerServiceContact::CustomerServiceContact(BaseController& owner)
    : m_owner(owner)
{
}

// The dialog's row callback holds a pointer to this object, so the dialog is closed along with it.
CustomerServiceContact::~CustomerServiceContact() { closeDialog(); }

bool CustomerServiceContact::dialogOpen() const
{
    // m_dialog alone does not tell: only closeDialog sets it back to 0, so the host is asked
    // whether that id is still open.
    OverlayHost* host = OverlayHost::current();
    return host && m_dialog != 0 && host->isOpen(m_dialog);
}

QCoro::Task<> CustomerServiceContact::getCustomerServicesList()
{
    // Taken before the first wait: afterwards it is the only thing that may be asked before a
    // member is used.
    const framework::LifeGuard alive = m_owner.guard();
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    BaseController::CallOptions<ApiResponse> options;
    // This method shows a loading box of its own, so the wrapper's is switched off.
    options.showLoad = false;
    auto call = m_owner.callDataService<ApiResponse>(m_owner.repository().getCustomerServiceList(), nullptr,
                                                     std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    // The box goes however the request ended, also when the page closed meanwhile.
    closeWalletOverlay(box);
    // alive has to come first in this test. A failed request or null data ends here without a
    // dialog, and the agents of the last answer stay.
    if (!alive || !reply || reply->data.is_null()) {
        co_return;
    }
    try {
        // Data that is not an object, such as [], becomes an empty record, so the dialog still
        // opens and shows its "empty" text. An object that cannot be read is logged instead, and
        // no dialog opens.
        customerServices.setValue(reply->data.is_object() ? CustomerServiceData::fromJson(reply->data)
                                                          : CustomerServiceData{});
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("customer service: %1").arg(QString::fromUtf8(error.what())));
        co_return;
    }
    // The timer fires after this coroutine has ended, so it checks the controller again. The
    // controller owns this object, so a living owner also means that this pointer holds.
    QPointer<BaseController> owner(&m_owner);
    uiTimers().start(
        kDialogDelayMs,
        [owner, this] {
            if (owner && !owner->isClosed()) {
                showDialog();
            }
        },
        &m_owner);
}

void CustomerServiceContact::showDialog()
{
    OverlayHost* host = OverlayHost::current();
    if (!host || !host->window()) {
        return;
    }
    // A second load replaces the dialog of the first, so that m_dialog does not lose track of one
    // still open.
    closeDialog();
    QPointer<BaseController> owner(&m_owner);
    // The rows are built from the agents at this moment; a later change of customerServices does
    // not reach an open dialog.
    auto* content = new CustomerServiceDialog(customerServices.value(), [owner, this](const QString& uuid) {
        if (owner && !owner->isClosed()) {
            framework::startTask(getFriendDetail(uuid), QStringLiteral("customer service agent"));
        }
    });
    m_dialog = host->showDialog(content, true);
}

void CustomerServiceContact::closeDialog()
{
    closeWalletOverlay(m_dialog);
    // The id is dropped at once, so a later call does not name a dialog that is already closed.
    m_dialog = 0;
}

QCoro::Task<> CustomerServiceContact::getFriendDetail(QString uuid)
{
    const framework::LifeGuard alive = m_owner.guard();
    // Numbers this tap. If one agent is tapped as choice 1 and another as choice 2 before the
    // first reply is in, the first finds 1 != 2 and stops without overwriting the newer record.
    const std::uint64_t choice = ++m_choice;
    BaseController::CallOptions<std::optional<FriendList>> options;
    options.showLoad = false;
    // Without a cache callback the stored copy is not handed out: only the network answer comes back.
    auto request = m_owner.repository().getFriedInfo(preferredUserId(), uuid);
    auto call = m_owner.callDataService<std::optional<FriendList>>(std::move(request), nullptr, std::move(options));
    const std::optional<std::optional<FriendList>> record = co_await std::move(call);
    // Only the outer optional is tested: empty means that the call brought no answer. An answer
    // without a record passes, clears agent, and makes sendChannel go back one step.
    if (!alive || choice != m_choice || !record) {
        co_return;
    }
    agent = *record;
    auto next = sendChannel();
    co_await std::move(next);
}

QCoro::Task<> CustomerServiceContact::sendChannel()
{
    if (!agent) {
        if (framework::Navigator* navigator = framework::Navigator::instance()) {
            navigator->maybeBack();
        }
        co_return;
    }
    // Without a message controller there is no chat to open, so nothing is changed.
    if (!framework::Registry::instance().isRegistered<MessageController>()) {
        co_return;
    }
    // A copy, because agent can be replaced by another choice during the wait below.
    const FriendList contact = *agent;
    if (contact.isFriend == 0) {
        // Choices count from 1, so the initial 0 of m_tempRoadChoice matches none. Traced for
        // choice 3: the first pass sees 0 != 3 and calls addTempFriend, which stores 3; if the
        // record read again still has isFriend 0, the second pass sees 3 == 3 and ends with the
        // toast.
        if (m_tempRoadChoice == m_choice) {
            // The server still counts no relation after the temporary contact was made: asking again
            // would not end.
            FileUtils::writeToLogFile(QStringLiteral("customer service: the agent is still no contact after the temporary one"));
            UserNotices::toastTextCenter(text("something_went_wrong"));
            co_return;
        }
        auto adding = addTempFriend();
        co_await std::move(adding);
        co_return;
    }
    const framework::LifeGuard alive = m_owner.guard();
    // Read, not raised: this step belongs to the choice that getFriendDetail numbered.
    const std::uint64_t choice = m_choice;
    const QString channel = contact.chatChannelName.value_or(QString());
    ContactConversations& conversations = ContactConversations::current();
    // Friends and temporary contacts both: with the temporary ones alone an agent who is a friend would
    // never open.
    auto finding = conversations.getOrCreateMessageBody(channel);
    const MessageBodyPtr conversation = co_await std::move(finding);
    if (!alive || choice != m_choice || !conversation) {
        co_return;
    }
    // No wait follows from here on, so the check above covers the remaining steps.
    ContactConversations::setRemarkName(conversation, contact.friendRemark);
    conversations.setOpenChannel(channel);
    selectMainDestination(MainDestination::conversations);
    pcMainContactController().gotoChat();
    const QMap<QString, QString> parameters{{QStringLiteral("uid"), contact.userUUid.value_or(QString())},
                                            {QStringLiteral("fname"), contact.nickName.value_or(QString())}};
    conversations.updateChat(conversation, parameters);
    // The dialog closes only once the chat is up; the earlier exits leave it open, so another
    // agent can be tapped.
    closeDialog();
}

QCoro::Task<> CustomerServiceContact::addTempFriend()
{
    if (!agent) {
        co_return;
    }
    const framework::LifeGuard alive = m_owner.guard();
    const std::uint64_t choice = m_choice;
    // The notice below must name the agent the request was made for, hence a copy from before the
    // wait.
    const FriendList chosen = *agent;
    BaseController::CallOptions<std::optional<ApiResponse>> options;
    options.showLoad = false;
    auto request = m_owner.repository().addTempFriend(chosen.userId.value_or(0));
    auto call = m_owner.callDataService<std::optional<ApiResponse>>(std::move(request), nullptr, std::move(options));
    const std::optional<std::optional<ApiResponse>> created = co_await std::move(call);
    // What the reply says is not read: the record fetched again below decides whether a relation
    // exists now.
    if (!alive || choice != m_choice || !created) {
        co_return;
    }
    // Marked before sendChannel is entered again, since that call relies on the mark to end
    // instead of coming back here.
    m_tempRoadChoice = choice;
    // Published without waiting: a lost notice does not stop the road.
    framework::startTask(ContactConversations::current().sendAddTempFriend(chosen.selfChannelName.value_or(QString()),
                                                                           chosen.userUUid.value_or(QString())),
                         QStringLiteral("addTempFriend"));
    // The result comes back through agent, which the second sendChannel reads.
    auto refreshing = updateDetail();
    co_await std::move(refreshing);
    // updateDetail returns nothing, so it cannot report that it stopped for a newer choice; the
    // same check is needed again.
    if (!alive || choice != m_choice) {
        co_return;
    }
    auto opening = sendChannel();
    co_await std::move(opening);
}

QCoro::Task<> CustomerServiceContact::updateDetail()
{
    if (!agent) {
        co_return;
    }
    const framework::LifeGuard alive = m_owner.guard();
    const std::uint64_t choice = m_choice;
    BaseController::CallOptions<std::optional<FriendList>> options;
    options.showLoad = false;
    auto request = m_owner.repository().getFriedInfo(preferredUserId(), agent->userUUid.value_or(QString()));
    auto call = m_owner.callDataService<std::optional<FriendList>>(std::move(request), nullptr, std::move(options));
    const std::optional<std::optional<FriendList>> record = co_await std::move(call);
    if (!alive || choice != m_choice) {
        co_return;
    }
    // An answer that holds no record empties agent, unlike a failed call, which leaves it as it
    // was.
    if (record) {
        agent = *record;
    }
    // Only a record with isFriend 2 goes into the contact store here; this is waited for, so it is
    // done before the chat is looked up.
    if (agent && agent->isFriend == 2) {
        // The contact store keys every contact by its user id, so each agent keeps a place of his own.
        auto storing = ContactConversations::current().addTempFriend(*agent);
        co_await std::move(storing);
    }
}

// ---- CustomerServiceDialog ----

CustomerServiceDialog::CustomerServiceDialog(const CustomerServiceData& agents,
                                             std::function<void(const QString& uuid)> onAgent, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CustomerServiceDialog"));
    setFixedWidth(420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(25, 20, 25, 20);
    column->setSpacing(10);
    // Keeps the panel from becoming smaller than its rows need.
    column->setSizeConstraint(QLayout::SetMinimumSize);
    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("customerServiceIcon"));
    icon->setPixmap(uiAssetPixmap(QStringLiteral("ic_customer_service"), QSize(24, 24), kServiceRed));
    header->addWidget(icon);
    auto* title = makePlainLabel(text("customer_service"), serviceFont(17, true), kServiceRed,
                                 Qt::AlignLeft | Qt::AlignVCenter, this);
    title->setObjectName(QStringLiteral("customerServiceTitle"));
    header->addWidget(title, 1);
    column->addLayout(header);
    // A missing list is treated like an empty one.
    const std::vector<CustomerServiceAgent> list = agents.list.value_or(std::vector<CustomerServiceAgent>());
    if (list.empty()) {
        auto* empty = makePlainLabel(text("empty"), serviceFont(14, true), kServiceText, Qt::AlignCenter, this);
        empty->setObjectName(QStringLiteral("customerServiceEmpty"));
        empty->setMinimumHeight(60);
        column->addWidget(empty);
        return;
    }
    for (const CustomerServiceAgent& entry : list) {
        const QString uuid = entry.imUuid.value_or(QString());
        // The callback and the uuid are copied into the row, because the list and its entries end
        // with this constructor.
        auto* rowArea = new TapArea([onAgent, uuid] { onAgent(uuid); }, this);
        rowArea->setObjectName(QStringLiteral("customerServiceRow"));
        // Lets a row be matched to its agent from outside.
        rowArea->setProperty("agentUuid", uuid);
        rowArea->setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(rowArea);
        row->setContentsMargins(0, 6, 0, 6);
        ImageLoadOptions avatar;
        avatar.width = 40;
        avatar.height = 40;
        avatar.radius = 60;
        row->addWidget(new ImageLoad(entry.imAvatarUrl.value_or(QString()), avatar, rowArea));
        // Gives for example "09:00 - 18:00"; a missing time leaves its side of the dash empty.
        auto* hours = makePlainLabel(entry.serviceBeginTime.value_or(QString()) + QStringLiteral(" - ") +
                                         entry.serviceEndTime.value_or(QString()),
                                     serviceFont(14, true), kServiceText, Qt::AlignLeft | Qt::AlignVCenter, rowArea);
        hours->setObjectName(QStringLiteral("customerServiceHours"));
        row->addWidget(hours, 1);
        row->addWidget(makePlainLabel(QStringLiteral("›"), serviceFont(22), kServiceGrey, Qt::AlignCenter, rowArea));
        column->addWidget(rowArea);
        auto* divider = new QWidget(this);
        divider->setFixedHeight(1);
        // A plain QWidget does not fill itself with its palette's window colour unless told to.
        divider->setAutoFillBackground(true);
        QPalette palette = divider->palette();
        palette.setColor(QPalette::Window, kServiceDivider);
        divider->setPalette(palette);
        column->addWidget(divider);
    }
}

void CustomerServiceDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without this the default pen would draw an outline around the panel.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(rect(), 20, 20);
}

} // namespace app
