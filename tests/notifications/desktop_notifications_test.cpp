/*
 * Drives the desktop notification client over a private message bus on which a fake service
 * records what it receives. A shown text travels from the client to the service, and the id the
 * service gives it is what later links an action signal back to its callback. The tests cover the
 * text on its way out, the filtering of signals on their way back, and the route taken when no
 * service can be reached. Replies and signals arrive through the event loop, so the tests wait or
 * spin before they check.
 */
#include "notification_fixture.h"

#include <QDBusMessage>
#include <QSignalSpy>

namespace notification_test {
namespace {

using platform::DesktopNotifications;

// The second action has an empty label, so the tests also prove that such a label is passed on and
// not dropped.
const QList<DesktopNotifications::Action> kActions = {
    {QStringLiteral("RESEND_ACTION"), QStringLiteral("Resend")}, {QStringLiteral("default"), QString()}};

class DesktopNotificationsTest : public NotificationBusTest {
protected:
    // Qt keeps bus connections by name, so a test that needs a separate client has to ask for a
    // name not yet used.
    std::unique_ptr<DesktopNotifications> client(const QString& name) {
        return std::make_unique<DesktopNotifications>(bus.connect(name));
    }
};

TEST_F(DesktopNotificationsTest, TheBodyIsEscapedOnlyForAServiceThatReadsMarkup) {
    struct Case {
        const char* name;
        QStringList capabilities;
        QString expectedBody;
    };
    // Holds all of the characters that need escaping: angle brackets, an ampersand and double
    // quotes. A double or missing escape would show in the result.
    const QString body = QStringLiteral("<b>5 < 6</b> & \"so\"");
    const Case cases[] = {
        {"markup",
         {QStringLiteral("body"), QStringLiteral("body-markup")},
         QStringLiteral("&lt;b&gt;5 &lt; 6&lt;/b&gt; &amp; &quot;so&quot;")},
        {"plain", {QStringLiteral("body")}, body},
    };
    // Serves both as a suffix for the connection name and as the expected number of notices,
    // because the service's list keeps growing from case to case.
    int made = 0;
    for (const Case& c : cases) {
        // Set before the client exists, so this case's list is what it finds whether it asks at
        // once or at the first notification.
        service.capabilities = c.capabilities;
        auto notifications = client(QStringLiteral("escaping-%1").arg(++made));
        notifications->show(QStringLiteral("Ann <admin>"), body);
        ASSERT_TRUE(noticesReach(std::size_t(made))) << c.name;
        const FakeNotificationService::Notice& notice = service.notices.back();
        EXPECT_EQ(notice.appName, QStringLiteral("IM")) << c.name;
        EXPECT_EQ(notice.summary, QStringLiteral("Ann <admin>")) << c.name << ": the summary is plain text";
        EXPECT_EQ(notice.body, c.expectedBody) << c.name;
        EXPECT_TRUE(notice.actions.isEmpty()) << c.name;
    }
}

TEST_F(DesktopNotificationsTest, AnActionReachesOnlyItsOwnNotificationFromTheServiceOnce) {
    auto notifications = client(QStringLiteral("actions"));
    QSignalSpy ids(notifications.get(), &DesktopNotifications::notified);
    QStringList chosen;
    notifications->show(QStringLiteral("t"), QStringLiteral("b"), kActions,
                        [&](const QString& key) { chosen << key; });
    ASSERT_TRUE(waitUntil([&] { return ids.count() == 1; }));
    const uint id = ids.front().front().toUInt();
    ASSERT_EQ(service.notices.size(), 1u);
    // On the bus the actions form one flat list of key and label in turn, so two actions make four
    // strings.
    EXPECT_EQ(service.notices.front().actions,
              (QStringList{QStringLiteral("RESEND_ACTION"), QStringLiteral("Resend"),
                           QStringLiteral("default"), QString()}));

    // Another client of the bus sends the service's signal for this id; it does not count.
    QDBusMessage forged = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                     QStringLiteral("org.freedesktop.Notifications"),
                                                     QStringLiteral("ActionInvoked"));
    forged << id << QStringLiteral("RESEND_ACTION");
    ASSERT_TRUE(bus.connect(QStringLiteral("stranger")).send(forged));
    // This signal does come from the service, but for an id that this client was never given.
    service.invokeAction(id + 100, QStringLiteral("default"));
    // A signal that must have no effect cannot be waited for. The pause gives it time to arrive,
    // so that an empty list means it was ignored.
    testing_support::spin(std::chrono::milliseconds(300));
    EXPECT_TRUE(chosen.isEmpty());

    service.invokeAction(id, QStringLiteral("RESEND_ACTION"));
    ASSERT_TRUE(waitUntil([&] { return !chosen.isEmpty(); }));
    // The first action used up the callback, so a second one on the same notification must add
    // nothing.
    service.invokeAction(id, QStringLiteral("default"));
    testing_support::spin(std::chrono::milliseconds(300));
    EXPECT_EQ(chosen, QStringList{QStringLiteral("RESEND_ACTION")});

    // A notification the service closed has no action left.
    notifications->show(QStringLiteral("t"), QStringLiteral("b"), kActions,
                        [&](const QString& key) { chosen << key; });
    ASSERT_TRUE(waitUntil([&] { return ids.count() == 2; }));
    const uint closed = ids.back().front().toUInt();
    service.close(closed);
    // Lets the closing reach the client before the action is sent.
    testing_support::spin(std::chrono::milliseconds(200));
    service.invokeAction(closed, QStringLiteral("RESEND_ACTION"));
    testing_support::spin(std::chrono::milliseconds(300));
    EXPECT_EQ(chosen.size(), 1);
}

TEST_F(DesktopNotificationsTest, WithoutTheServiceTheTextGoesToTheFallbackWithoutActions) {
    struct Case {
        const char* name;
        std::function<QDBusConnection()> connection;
    };
    PrivateBus empty; // a bus where nobody owns the service's name
    ASSERT_TRUE(empty.running());
    // The first connection works but finds no service. The second was never opened under that
    // name, so Qt returns it as not connected.
    const Case cases[] = {
        {"no service on the bus", [&] { return empty.connect(QStringLiteral("lonely")); }},
        {"no bus", [] { return QDBusConnection(QStringLiteral("never-connected")); }},
    };
    for (const Case& c : cases) {
        DesktopNotifications notifications(c.connection());
        QStringList shown;
        // Installed before show(), since the text may be passed on as soon as the service proves
        // to be out of reach. The body arrives with its "<" unescaped.
        notifications.setFallback([&](const QString& title, const QString& body) { shown << title << body; });
        QSignalSpy fellBack(&notifications, &DesktopNotifications::fellBack);
        bool acted = false;
        notifications.show(QStringLiteral("Murvel"), QStringLiteral("a < b"), kActions,
                           [&](const QString&) { acted = true; });
        ASSERT_TRUE(waitUntil([&] { return fellBack.count() == 1; })) << c.name;
        EXPECT_EQ(shown, (QStringList{QStringLiteral("Murvel"), QStringLiteral("a < b")})) << c.name;
        EXPECT_FALSE(acted) << c.name;
    }
    // The fixture's own service sits on another bus and must have seen nothing.
    EXPECT_TRUE(service.notices.empty());
}

} // namespace
} // namespace notification_test
