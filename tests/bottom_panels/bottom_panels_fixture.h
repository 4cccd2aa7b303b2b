#pragma once

#include "app/conversation/chat_actions.h"
#include "app/conversation/chat_message_actions.h"
#include "app/conversation/useful_expressions.h"
#include "app/message_views/bottom_panels.h"
#include "app/service/user_data.h"
#include "app/ui_kit/maintenance_gate.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/navigator.h"
#include "tests/open_chat/open_chat_fixture.h"

#include <QTest>
#include <QWidget>

#include <memory>
#include <vector>

namespace bottom_panels_test {

using namespace open_chat_test;

inline const QString kMaintenancePath = QStringLiteral("usercenter/user/maintenance/detail");
inline const QString kPhraseListPath = QStringLiteral("manage/chat/often/message/list");

// Stores routes by value in push order, so they can still be read after their pages have closed.
class RecordingRoutes final : public framework::NavigatorObserver {
public:
    void didPush(const framework::Route& route, const framework::Route*) override { pushed.push_back(route); }
    std::vector<framework::Route> pushed;
};

// What the panels' taps reached outside the conversation: the pickers, the camera and the screen capture,
// each answering "cancelled".
struct ReachedServices {
    int images = 0;
    int files = 0;
    int contacts = 0;
    int photos = 0;
    int captures = 0;
};

// The one-to-one conversation open on the registered controller, over the real send path and the API fake;
// a shown window with its overlay host; the user's switches all on; the routes recorded.
class BottomPanelsTest : public OpenChatTest {
protected:
    void SetUp() override {
        OpenChatTest::SetUp();
        // The registry takes over the controller from the base fixture; chat only points at it and
        // is invalid once TearDown removes it.
        chat = &framework::Registry::instance().put(std::move(controller));
        chat->openConversation(peer, {{QStringLiteral("uid"), QStringLiteral("peer-uuid")}});
        drain();
        // Opening the conversation may send requests of its own; they are finished and forgotten
        // here, so tests count only what their taps cause.
        server.clearRequests();

        app::UserData& user = app::UserData::instance();
        user.setOpenVideo(QStringLiteral("2"));
        user.setOpenWallet(QStringLiteral("2"));
        user.setUserType(2);
        // With 0 the money cells open their page without asking the server first.
        user.setServerStatus(0);
        app::MaintenanceGate::setRepository(repository.get());

        app::MessageActionServices actions;
        actions.pickImage = [this]() -> std::optional<QString> {
            ++reached.images;
            return std::nullopt;
        };
        actions.pickFiles = [this] {
            ++reached.files;
            return QStringList();
        };
        actions.pickContact = [this](QVariantMap) -> QCoro::Task<std::optional<app::FriendList>> {
            ++reached.contacts;
            co_return std::nullopt;
        };
        app::setMessageActionServices(std::move(actions));
        // Starts from the installed set and replaces two callbacks, so the other conversation
        // services stay as they were.
        app::ChatActionServices capture = app::chatActionServices();
        capture.takePicture = [this]() -> QCoro::Task<std::optional<QString>> {
            ++reached.photos;
            co_return std::nullopt;
        };
        capture.captureRegion = [this](QString) -> QCoro::Task<std::optional<QString>> {
            ++reached.captures;
            co_return std::nullopt;
        };
        app::setChatActionServices(std::move(capture));

        QList<framework::RoutePage> routes;
        routes.append({QStringLiteral("/transfer_money"), [] { return new QWidget; }, nullptr});
        navigator = std::make_unique<framework::Navigator>(routes);
        framework::Navigator::setInstance(navigator.get());
        // routesSeen is declared after navigator and would be destroyed before it, which is why
        // TearDown resets the navigator explicitly.
        navigator->addObserver(&routesSeen);

        window = std::make_unique<QWidget>();
        window->resize(1066, 772);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        host = app::OverlayHost::install(window.get());
    }

    void TearDown() override {
        // Lets outstanding work finish while the controller, window and services it may use still
        // exist.
        drain();
        window.reset();
        // Widgets queued for deferred deletion are destroyed now, while the navigator and registry
        // are still there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        framework::Navigator::setInstance(nullptr);
        navigator.reset();
        app::setMessageActionServices({});
        app::ChatActionServices capture = app::chatActionServices();
        capture.takePicture = {};
        capture.captureRegion = {};
        app::setChatActionServices(std::move(capture));
        app::MaintenanceGate::setRepository(nullptr);
        // The two phrase controllers are registered by only some tests, so these removals also run
        // when there is nothing to remove. They come before the base teardown because the
        // controllers are built on its repository.
        framework::Registry::instance().remove<app::UsefulExpressionsListController>({}, true);
        framework::Registry::instance().remove<app::UsefulExpressionsAddController>({}, true);
        framework::Registry::instance().remove<ChatNewController>({}, true);
        OpenChatTest::TearDown();
    }

    // A panel shown in the window, as wide as it, with the slot's height.
    template <typename Panel> Panel* place(Panel* panel) {
        // setParent hides a widget, so show() has to follow. The window becomes the owner, yet a
        // test may hold the panel in a unique_ptr: deleting it first detaches it from the window.
        panel->setParent(window.get());
        panel->setGeometry(0, window->height() - app::kBottomPanelHeight, window->width(),
                           app::kBottomPanelHeight);
        panel->show();
        QCoreApplication::processEvents();
        return panel;
    }

    // A null widget fails the test and returns before any event is sent, but only from this
    // helper; the caller goes on.
    static void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
        QCoreApplication::processEvents();
    }

    ChatNewController* chat = nullptr;
    ReachedServices reached;
    std::unique_ptr<framework::Navigator> navigator;
    RecordingRoutes routesSeen;
    std::unique_ptr<QWidget> window;
    app::OverlayHost* host = nullptr;
};

} // namespace bottom_panels_test
