/*
 * Shows one service number with a button that follows it or stops following it. The view registers
 * a fresh controller, which takes the navigator's arguments when constructed and unpacks them in
 * onInit; the view then builds its card from those fields. A click starts unFollow as a task, and
 * the button text follows the controller's status. Stopping removes the service from the shared
 * contact, group and conversation lists and leaves the page, while following goes on to the
 * service's chat.
 */
#include "app/settings/service_number_detail.h"

#include "app/contacts/contacts_new_controller.h"
#include "app/contacts/service_conversation.h"
#include "app/core/json_variant.h"
#include "app/groups/contact_group_chat_list_controller.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/messaging_events.h"
#include "app/service/user_data.h"
#include "app/ui_kit/contact_cards.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/newer_app_bars.h"
#include "app/ui_kit/open_arguments.h"
#include "app/ui_kit/page_sources.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

// Without a navigator this gives an invalid QVariant, which onInit turns into an empty map, so the
// defaults there apply.
QVariant serviceNumberArguments()
{
    framework::Navigator* navigator = framework::Navigator::instance();
    return navigator ? navigator->arguments() : QVariant();
}

} // namespace

// The arguments are captured at construction, so later navigation cannot change what this page
// shows.
BrServiceNumberDetailController::BrServiceNumberDetailController()
    : m_arguments(serviceNumberArguments())
{
}

BrServiceNumberDetailController::BrServiceNumberDetailController(RepositoryImpl& repository, QVariant arguments)
    : BaseController(repository)
    , m_arguments(std::move(arguments))
{
}

void BrServiceNumberDetailController::onInit()
{
    BaseController::onInit();
    // A missing key is not an error: texts stay empty, the id becomes 0 and the status 2, meaning
    // not followed.
    const QVariantMap map = m_arguments.toMap();
    nickName = map.value(QStringLiteral("nickName")).toString();
    avatar = map.value(QStringLiteral("avatar")).toString();
    serviceId = map.value(QStringLiteral("serviceId"), 0).toLongLong();
    serviceRandomId = map.value(QStringLiteral("serviceRandomId")).toString();
    status.setValue(map.value(QStringLiteral("status"), 2).toInt());
}

QCoro::Task<> BrServiceNumberDetailController::unFollow()
{
    // Taken before the first suspension, because the page and this controller may be gone when a
    // wait ends. It is checked after a wait before members are touched again.
    const framework::LifeGuard alive = guard();
    // The direction is fixed before the request, so the steps after the wait match what was asked
    // even if status changes meanwhile.
    const bool following = status.value() == 1;
    // A failure is logged there and changes nothing here.
    auto asking = followServiceAccount(repository(), serviceId, following);
    const std::optional<qint64> state = co_await asking;
    if (!alive || !state) {
        co_return;
    }
    // Only the presence of a reply counts, not its value: the new status is the opposite of the
    // one at the start, so 1 becomes 2 and anything else becomes 1.
    status.setValue(following ? 2 : 1);
    if (following) {
        ContactsNewController::removeFollowedService(serviceId);
        framework::Registry& registry = framework::Registry::instance();
        // The list controller exists only while something has registered it, hence the null check.
        if (auto* list = registry.tryFind<ContactGroupChatListController>()) {
            list->removeShownService(serviceId);
        }
        const qint64 id = serviceId;
        auto& conversations = MessageManagementService::instance().messageBodyList;
        conversations.erase(std::remove_if(conversations.begin(), conversations.end(),
                                           [id](const MessageBodyPtr& body) {
                                               // A conversation without a service id compares as
                                               // -1, so it is kept even when id is the default 0.
                                               return body && body->serviceId.value_or(-1) == id;
                                           }),
                            conversations.end());
        // Comes after the erase, so the refreshed list no longer holds the conversation.
        refreshChatList();
        if (framework::Navigator* navigator = framework::Navigator::instance()) {
            // Two steps back, past this page and the one beneath it. No member is used afterwards,
            // since leaving may end this controller.
            navigator->back();
            navigator->back();
        }
        co_return;
    }
    // The conversation is made from the followed service numbers: the details go in first.
    auto detailing = addServiceDetails(repository(), serviceId);
    co_await detailing;
    // The second wait needs its own check, because serviceRandomId is read next.
    if (!alive) {
        co_return;
    }
    auto opening = openServiceChatPage(repository(), UserData::instance().userId(), serviceRandomId, true, alive);
    co_await opening;
}

BrServiceNumberDetailView::BrServiceNumberDetailView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("BrServiceNumberDetailView"));
    fillBackground(this, Qt::white);
    framework::Registry& registry = framework::Registry::instance();
    // A new controller for every page.
    registry.remove<BrServiceNumberDetailController>({}, true);
    // The registry owns the controller; the view keeps a QPointer, which turns null if the
    // controller is destroyed first. The card below reads the fields straight away, so they must
    // be filled by the time put returns.
    m_controller = &registry.put<BrServiceNumberDetailController>(std::make_unique<BrServiceNumberDetailController>());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new BrAppbar(framework::translate(QStringLiteral("service_number")), this));
    auto* card = new NewCommonInfo(m_controller->avatar, m_controller->nickName, m_controller->serviceRandomId, 56, 56,
                                   std::nullopt, this);
    m_name = card->title();
    m_number = card->imLine();
    // Replaces the bare number passed to the card with one that carries its caption.
    card->setImText(QStringLiteral("服务号：") + m_controller->serviceRandomId);
    auto* cardBox = new QVBoxLayout;
    cardBox->setContentsMargins(16, 16, 16, 16);
    cardBox->addWidget(card);
    column->addLayout(cardBox);
    column->addStretch(1);

    auto* button = new QPushButton(this);
    button->setObjectName(QStringLiteral("serviceNumberFollow"));
    button->setFixedHeight(48);
    button->setStyleSheet(QStringLiteral("QPushButton { color:white; background:#F9003C; border:none; "
                                         "border-radius:8px; font-size:16px; }"));
    m_button = button;
    QPointer<BrServiceNumberDetailController> controller = m_controller;
    // The lambda holds its own QPointer, so a click after the controller is gone does nothing.
    connect(button, &QPushButton::clicked, this, [controller] {
        if (controller) {
            framework::startTask(controller->unFollow(), QStringLiteral("service number follow"));
        }
    });
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(28, 8, 28, 32);
    bottom->addWidget(button);
    column->addLayout(bottom);

    // The text names the action a click offers, not the current state: status 2 shows "attention",
    // status 1 shows "unfollow".
    const auto label = [button](const int& value) {
        button->setText(framework::translate(value == 2 ? QStringLiteral("attention") : QStringLiteral("unfollow")));
    };
    // Sets the first text directly; the listener then handles later changes.
    label(m_controller->status.value());
    m_controller->status.listen(this, label);
}

QString BrServiceNumberDetailView::buttonText() const
{
    // The cast holds because the constructor assigns nothing but a QPushButton to m_button.
    return static_cast<QPushButton*>(m_button)->text();
}

namespace {

// The constant exists for its initializer, which registers the page during static initialization.
const bool kServiceNumberPageRegistered = PageSources::registerPage(
    QStringLiteral("/service-number-manager"),
    {[] { return static_cast<QWidget*>(new BrServiceNumberDetailView); }, nullptr});

// Development runs: the JSON object is the route's argument map.
const bool kServiceNumberArgumentRegistered =
    registerOpenArgument(QStringLiteral("/service-number-manager"), [](const QString& json) {
        OpenArguments opened;
        // For example, {"serviceId": 7, "status": 1} opens number 7 as already followed. Text that
        // is not an object yields an empty map, and with it the defaults of onInit.
        opened.arguments = variantOfJsonText(json).toMap();
        return opened;
    });

} // namespace

} // namespace app
