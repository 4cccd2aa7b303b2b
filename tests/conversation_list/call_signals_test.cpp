#include "app/calls/call_signals.h"
#include "app/core/im_event_bus.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

using Json = nlohmann::ordered_json;

// Received call signals become at most one event each; the closing signals of the user's other devices
// count only when the user's own account published them.
TEST(CallSignals, EachSignalFiresItsEventAndTheOwnDevicesSignalsNeedTheOwnPublisher) {
    QTemporaryDir folder;
    ASSERT_TRUE(app::PreferencesStore::instance().load(folder.filePath(QStringLiteral("prefs.json"))));
    app::PreferencesStore::instance().setString(QString::fromLatin1(app::prefs::kUuid),
                                                QStringLiteral("own-uuid"));
    struct Case {
        const char* type;
        std::optional<QString> publisher;
        bool payloadAsText;
        std::optional<app::SignalingEventType> fired;
    };
    using Kind = app::SignalingEventType;
    const std::vector<Case> cases = {
        {"invite", QStringLiteral("caller-uuid"), true, Kind::incomingCall},
        {"invite", QStringLiteral("caller-uuid"), false, Kind::incomingCall}, // the payload as a map
        {"acceptOther", QStringLiteral("own-uuid"), true, Kind::closeAllDialog},
        {"rejectOther", std::nullopt, true, Kind::closeAllDialog}, // from the server's history
        {"acceptOther", QStringLiteral("caller-uuid"), true, std::nullopt},
        {"rejectOther", QStringLiteral("someone"), true, std::nullopt},
        {"cancelInvite", QStringLiteral("caller-uuid"), true, Kind::closeAllDialog},
        {"accept", QStringLiteral("caller-uuid"), true, Kind::acceptCall},
        {"whatever", QStringLiteral("caller-uuid"), true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.publisher ? " from " + c.publisher->toStdString() : ""));
        std::vector<app::SignalingEvent> fired;
        auto listening = app::IMEventBus::instance().on<app::SignalingEvent>(
            [&fired](const app::SignalingEvent& event) { fired.push_back(event); });
        Json payload = Json::object();
        payload["messageType"] = c.type;
        payload["fromChannelName"] = "chcaller01";
        payload["chatChannel"] = "chchat0001";
        payload["engineChannel"] = "engine0001";
        payload["isGroup"] = false;
        Json frame = Json::object();
        frame["mType"] = "voiceCall";
        frame["nickName"] = "Caller";
        frame["uuid"] = "caller-uuid";
        frame["extraInfo"] = c.payloadAsText ? Json(payload.dump()) : payload;
        auto message =
            std::make_shared<app::ChatMessage>(1, std::make_shared<Json>(frame), QString(), QString(), 0);
        message->publisher = c.publisher;
        app::ChatSignalManager::callMessage(message);
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::processEvents();
        }
        if (c.fired) {
            ASSERT_EQ(fired.size(), 1u);
            EXPECT_EQ(fired[0].type, *c.fired);
            EXPECT_EQ(fired[0].model.fromChannelName, QStringLiteral("chcaller01"));
            EXPECT_EQ(fired[0].model.engineChannel, QStringLiteral("engine0001"));
            EXPECT_EQ(fired[0].model.nickName, QStringLiteral("Caller"));
        } else {
            EXPECT_TRUE(fired.empty());
        }
    }
    app::PreferencesStore::instance().unload();
}

TEST(CallSignals, TheClientsOwnSignalsCarryTheirTypeAndTheDesktopPlatform) {
    QTemporaryDir folder;
    ASSERT_TRUE(app::PreferencesStore::instance().load(folder.filePath(QStringLiteral("prefs.json"))));
    app::PreferencesStore::instance().setString(QString::fromLatin1(app::prefs::kUuid),
                                                QStringLiteral("own-uuid"));
    const Json frame =
        app::ChatSignalManager::inviteFrame(app::SignalType::acceptOther, QStringLiteral("chself0001"));
    EXPECT_EQ(frame.at("mType"), "voiceCall");
    EXPECT_EQ(frame.at("uuid"), "own-uuid");
    const Json payload = Json::parse(frame.at("extraInfo").get<std::string>());
    EXPECT_EQ(payload.at("messageType"), "acceptOther");
    EXPECT_EQ(payload.at("toChannelName"), "chself0001");
    EXPECT_EQ(payload.at("platform"), "Desktop");
    EXPECT_EQ(payload.at("isGroup"), false);
    app::PreferencesStore::instance().unload();
}

} // namespace
