/*
 * Supplies the widgets that secondary windows show and, in development builds, opens such windows
 * from inside the running program. installCallWindows registers a page factory per kind and a root
 * factory that turns a window's JSON text into a SubWindow. openDevelopmentWindow prepares that
 * text, makes sure the main window has a method handler, creates the window and shows it. Requests
 * from the window then reach answerForDevelopment, while call signals travel the other way:
 * forwardCallSignals matches each event's channel against the windows recorded in
 * developmentCallWindows.
 */
#include "app/shell/call_window_wiring.h"

#include "app/calls/call_operations.h"
#include "app/calls/pc_video_call_page.h"
#include "app/calls/test_share_screen_page.h"
#include "app/core/console_log.h"
#include "app/core/deployment_settings.h"
#include "app/core/file_utils.h"
#include "app/core/im_event_bus.h"
#include "app/core/json_variant.h"
#include "app/history/preview/pc_preview_development.h"
#include "app/history/preview/pc_preview_view.h"
#include "app/messaging/contact_manage_service.h"
#include "app/service/http/repository_impl.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/shell/sub_window.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "platform/multi_window.h"

#include <QTimer>

#include <map>
#include <optional>
#include <stdexcept>

namespace app {

namespace {
using Json = nlohmann::ordered_json;

// Answers one method call from a secondary window. The parameters are taken by value because the
// coroutine frame has to keep them while a server request is awaited.
QCoro::Task<QVariant> answerForDevelopment(QString method, QVariant arguments, qint64 fromWindowId)
{
    // Preview methods are answered first, so they return before the log line below and before the
    // call window's methods are compared.
    if (PcPreviewDevelopment::handles(method)) {
        auto answering = PcPreviewDevelopment::answer(method, fromWindowId);
        co_return co_await answering;
    }
    // An argument that is not a map gives an empty map here; getFriendListFromServer therefore
    // reads the original argument again as a string.
    const QVariantMap map = arguments.toMap();
    // The method and the JSON go in through one arg call, so a percent sign with a digit inside
    // the method name is not taken for a placeholder.
    LogUtil::d(QStringLiteral("window %1 asks the main window: %2 %3")
                   .arg(fromWindowId)
                   .arg(method, QString::fromStdString(jsonOfVariant(map).dump())));
    static const QStringList kBoolAnswers{QStringLiteral("accept"), QStringLiteral("startShareScreen"),
                                          QStringLiteral("closeMute"), QStringLiteral("openMute")};
    // These requests are only acknowledged: true goes back and nothing is switched or shared here.
    if (kBoolAnswers.contains(method)) {
        co_return true;
    }
    if (method == QLatin1String("getUserList")) {
        ChatMessageModel room;
        room.engineChannel = map.value(QStringLiteral("channelName")).toString();
        Json list = Json::array();
        // A failed look-up is logged and the code still goes on to build the answer, so the caller
        // gets an object with a "friendList" array, empty if the request itself failed.
        try {
            auto loading = callOperations().getRoomUserListData(room);
            const QList<ChatUserModel> members = co_await std::move(loading);
            for (const ChatUserModel& member : members) {
                list.push_back(member.toJson());
            }
        } catch (const std::exception& error) {
            LogUtil::e(QStringLiteral("development call window: the member list failed: ") +
                       QString::fromUtf8(error.what()));
        }
        Json answer = Json::object();
        answer["friendList"] = list;
        // The answer travels as JSON text rather than as a variant map, as in the two friend list
        // branches below.
        co_return QString::fromStdString(answer.dump());
    }
    if (method == QLatin1String("getFriendList")) {
        Json list = Json::array();
        // Reads the contacts already held in this process, so unlike the two server look-ups this
        // branch never suspends or needs a catch.
        for (const FriendList& person : ContactManageSevice::instance().friends.toList()) {
            list.push_back(person.toJson());
        }
        Json answer = Json::object();
        answer["friendList"] = list;
        co_return QString::fromStdString(answer.dump());
    }
    if (method == QLatin1String("getFriendListFromServer")) {
        Json list = Json::array();
        try {
            auto& repository =
                framework::Registry::instance().find<RepositoryImpl>(QString::fromLatin1(RepositoryImpl::kTag));
            // The whole argument is one plain string here, passed on beside the stored user id.
            auto loading = repository.getGroupMember(
                PreferencesStore::instance().getString(QString::fromLatin1(prefs::kUserId)), arguments.toString());
            const GroupMembersModel page = co_await std::move(loading);
            // A reply without a list counts as one with no members.
            for (const Members& member : page.list.value_or(std::vector<Members>())) {
                list.push_back(FriendList::fromMember(member).toJson());
            }
        } catch (const std::exception& error) {
            LogUtil::e(QStringLiteral("development call window: the group's members failed: ") +
                       QString::fromUtf8(error.what()));
        }
        Json answer = Json::object();
        answer["friendList"] = list;
        co_return QString::fromStdString(answer.dump());
    }
    // An unknown method gets an invalid variant, not an error.
    co_return QVariant();
}
// The call windows a development run opened, with their call's RTC channel.
std::map<qint64, QString>& developmentCallWindows()
{
    // One map for the whole process: openDevelopmentWindow fills it and the signal subscription
    // reads it at each event, so windows opened after the subscription started are served too.
    static std::map<qint64, QString> windows;
    return windows;
}

// The method a call signal reaches an open call window by; empty for signals the window does not take.
QString callWindowMethod(SignalingEventType type)
{
    // The window's method has the signal's own name except for closeAllDialog, which arrives as
    // "closeWindow".
    switch (type) {
    case SignalingEventType::mute:
        return QStringLiteral("mute");
    case SignalingEventType::close:
        return QStringLiteral("close");
    case SignalingEventType::busy:
        return QStringLiteral("busy");
    case SignalingEventType::addMember:
        return QStringLiteral("addMember");
    case SignalingEventType::callTimeOut:
        return QStringLiteral("callTimeOut");
    case SignalingEventType::rejectCall:
        return QStringLiteral("rejectCall");
    case SignalingEventType::removeMember:
        return QStringLiteral("removeMember");
    case SignalingEventType::closeAllDialog:
        return QStringLiteral("closeWindow");
    default:
        return {};
    }
}

// Hands the signals of an open call window's call on to it as the main window's method calls.
void forwardCallSignals()
{
    // Lives until the program ends. The check below makes repeated calls harmless; a second
    // subscription would deliver each signal twice to the same window.
    static std::optional<IMEventSubscription> subscription;
    if (subscription) {
        return;
    }
    subscription = IMEventBus::instance().on<SignalingEvent>([](const SignalingEvent& event) {
        const QString method = callWindowMethod(event.type);
        if (method.isEmpty()) {
            return;
        }
        const QVariant payload = variantOfJson(event.model.toJson());
        platform::MultiWindow& family = platform::MultiWindow::instance();
        for (const auto& [windowId, channel] : developmentCallWindows()) {
            // The channel keeps signals of other calls away. The handler check is needed because
            // entries are not erased from the map, so a recorded window may no longer take calls.
            if (channel == event.model.engineChannel && family.hasMethodHandler(windowId)) {
                // The lambda captures nothing and takes its values as parameters, which are copied
                // into the coroutine frame. Captures would live in the temporary lambda object and
                // be gone once the task resumes after a suspension.
                framework::startTask(
                    [](qint64 target, QString name, QVariant arguments) -> QCoro::Task<> {
                        // Each window has its own task and catch, so a failed delivery is logged
                        // without keeping the signal from the other windows.
                        try {
                            (void)co_await platform::MultiWindow::instance().invokeMethod(
                                platform::MultiWindow::kMainWindowId, target, name, arguments);
                        } catch (const std::exception& error) {
                            LogUtil::e(QStringLiteral("development call window: ") + QString::fromUtf8(error.what()));
                        }
                    }(windowId, method, payload),
                    QStringLiteral("development call signal"));
            }
        }
    });
}
} // namespace

void installCallWindows()
{
    SubWindow::setPageFactory(QStringLiteral("voice_call"), [](qint64 windowId, const Json& arguments) -> QWidget* {
        return PcVideoCallPage::create(windowId, arguments);
    });
    SubWindow::setPageFactory(QStringLiteral("preview"), [](qint64 windowId, const Json& arguments) -> QWidget* {
        return PcPreviewView::create(windowId, arguments);
    });
    SubWindow::setPageFactory(QStringLiteral("test"), [](qint64 windowId, const Json&) -> QWidget* {
        auto* page = new TestShareScreenPage(windowId);
        // The two views side by side need room: a new window starts at the size of the test page.
        QTimer::singleShot(0, page, [page] {
            // Waits for the event loop because a page without a parent is its own window(). A
            // window 800 wide becomes 1200 by 800, one 900 wide keeps its size, and the timer is
            // dropped if the page is destroyed first.
            if (page->window()->width() < 900) {
                page->window()->resize(1200, 800);
            }
        });
        return page;
    });
    platform::MultiWindow::instance().setRootFactory([](qint64 windowId, const QString& argumentsJson) -> QWidget* {
        // With exceptions switched off, bad text parses to a discarded value, so one check refuses
        // both broken text and valid JSON of another kind, such as "[1]".
        const Json arguments = Json::parse(argumentsJson.toStdString(), nullptr, false);
        if (arguments.is_discarded() || !arguments.is_object()) {
            throw std::invalid_argument("the window's arguments are not a JSON object");
        }
        auto* root = new SubWindow(windowId, arguments);
        root->setWindowTitle(QStringLiteral("Murvel"));
        return root;
    });
}

// Works in a fixed order: the arguments are completed, the main window's handler is set, the
// window is created, and only then is its id known for following previews or recording a call.
qint64 openDevelopmentWindow(const QString& kind, const QString& argument)
{
    if (!ConsoleLog::isDevelopmentBuild()) {
        return 0;
    }
    // An empty argument stands for an empty object; text that does not parse, or parses to
    // something else, is refused below with 0.
    Json arguments = argument.isEmpty() ? Json::object() : Json::parse(argument.toStdString(), nullptr, false);
    if (arguments.is_discarded() || !arguments.is_object()) {
        LogUtil::e(QStringLiteral("--open window: the argument is not a JSON object: ") + argument);
        return 0;
    }
    // Set after parsing, so the kind replaces any "type" the argument brought along.
    arguments["type"] = kind.toStdString();
    if (kind == QLatin1String("preview")) {
        arguments = PcPreviewDevelopment::withServerAddresses(std::move(arguments), DeploymentSettings::current().apiHost);
    }
    // "data" may come as an object or as JSON text. The string {"engineChannel":"a"} is unpacked
    // to an object so that the channel can be found below; text that is not an object stays a
    // string.
    if (arguments.contains("data") && arguments["data"].is_string()) {
        const Json data = Json::parse(arguments["data"].get<std::string>(), nullptr, false);
        if (data.is_object()) {
            arguments["data"] = data;
        }
    }
    platform::MultiWindow& family = platform::MultiWindow::instance();
    // A handler that is already there is kept. Setting it before createWindow means that requests
    // made while the page is being built can be answered.
    if (!family.hasMethodHandler(platform::MultiWindow::kMainWindowId)) {
        family.setMethodHandler(platform::MultiWindow::kMainWindowId, answerForDevelopment);
    }
    qint64 id = 0;
    try {
        id = family.createWindow(QString::fromStdString(arguments.dump()));
    } catch (const std::exception& error) {
        LogUtil::e(QStringLiteral("--open window: ") + QString::fromUtf8(error.what()));
        return 0;
    }
    if (kind == QLatin1String("preview")) {
        PcPreviewDevelopment::follow(id, arguments);
    }
    if (kind == QLatin1String("voice_call") && arguments.contains("data") && arguments["data"].is_object()) {
        const Json& data = arguments["data"];
        const auto channel = data.find("engineChannel");
        // A missing or non-text channel is recorded as an empty string, which matches only signals
        // whose own channel is empty.
        developmentCallWindows()[id] =
            channel != data.end() && channel->is_string() ? QString::fromStdString(channel->get<std::string>()) : QString();
        forwardCallSignals();
    }
    // The id is returned even when no widget is found for it; only resizing and showing are
    // skipped.
    if (QWidget* window = family.window(id)) {
        if (kind == QLatin1String("preview")) {
            window->resize(1000, 700);
        }
        window->show();
    }
    return id;
}

} // namespace app
