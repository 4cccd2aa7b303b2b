// The conversation page on seeded conversations: a one-to-one conversation with every row kind of the
// page, a group with the call banner and the selection boxes, the floating day label and the drop hint.
#include "app/chat_screen/chat_message_list.h"
#include "app/chat_screen/chat_new_view.h"
#include "app/conversation/chat_new_controller.h"
#include "app/conversation/chat_side_controllers.h"
#include "app/service/http/repository_impl.h"
#include "app/ui_kit/time_labels.h"
#include "framework/registry.h"
#include "tools/gallery/gallery_scenes.h"

#include <QDateTime>
#include <QDir>

#include <functional>
#include <string>

namespace {

using Capture = std::function<bool(QWidget*, const QString&, int)>;
using Json = nlohmann::ordered_json;

class Conversation {
public:
    explicit Conversation(const QString& channel, const QString& name) {
        body = app::MessageBody::create(0, channel);
        body->nickName = name;
        // Yesterday afternoon onwards (by the app's clock), a minute apart.
        const QDateTime start(appToday().addDays(-1), QTime(15, 20));
        next = start.toMSecsSinceEpoch() * 10000;
    }

    app::ChatMessagePtr add(Json map, bool own = false, app::SendType state = app::SendType::sendSuccess,
                            app::ChatMessage::Options options = {}) {
        options.position = own;
        if (!map.contains("uuid")) {
            map["uuid"] = own ? kGalleryOwnUuid.toStdString() : std::string("grace-uuid");
        }
        auto message = std::make_shared<app::ChatMessage>(
            next, std::make_shared<Json>(std::move(map)), QString(),
            own ? QStringLiteral("Ada") : QStringLiteral("Grace"), static_cast<int>(state), options);
        message->sendType.setValue(state);
        body->messages.add(next, message, app::Order::desc);
        next += 600'000'000LL;
        return message;
    }
    app::ChatMessagePtr text(const std::string& words, bool own = false,
                             app::SendType state = app::SendType::sendSuccess) {
        return add(Json{{"mType", "text"}, {"text", words}}, own, state);
    }
    void day(const QDate& date) {
        app::ChatMessage::Options options;
        options.isTimeMessage = true;
        const qint64 token = date.startOfDay().toMSecsSinceEpoch() * 10000;
        body->messages.add(token,
                           std::make_shared<app::ChatMessage>(token,
                                                              std::make_shared<Json>(Json{{"mType", "text"}}),
                                                              QString(), QString(), 0, options),
                           app::Order::desc);
        if (next < token) {
            next = token + 600'000'000LL * 9 * 60;
        }
    }
    void entry(app::ChatMessage::Options options, Json map = Json{{"mType", "text"}}) {
        add(std::move(map), false, app::SendType::sendSuccess, options);
    }

    app::MessageBodyPtr body;
    qint64 next = 0;
};

void oneToOne(Conversation& c) {
    c.day(appToday().addDays(-1));
    c.text("Good morning! Yesterday's notes are in the shared folder.");
    c.text("Thanks, I'll read them after lunch.", true, app::SendType::sendSuccess)->isRead = true;
    c.text("😀🎉");
    c.text("The table of Bernoulli numbers is long: every line needs the carry from the previous one, so the "
           "cards must come in order.");
    c.add(Json{{"mType", "@"},
               {"text", "please check ~`the carry"},
               {"userList", R"({"index":"1","userId":"10001","name":"Ada"})"}});
    c.text("Here is the reference: https://example.org/engine/notes?id=7 and www.example.com", true);
    c.add(Json{{"mType", "link"}, {"text", "example.org/loom"}}, true);
    c.text("See #https://docs.example/guide#the guide# for the steps.");
    c.add(Json{{"mType", "text"},
               {"text", "Meeting at four."},
               {"isEdit", 2},
               {"replyType", "turing-uuid~Alan Turing"}});
    c.add(Json{{"mType", "text"},
               {"text", "The engine is ready"},
               {"isEdit", 1},
               {"descriptionText", "The engine is ready for the first run"}});
    c.day(appToday());
    app::ChatMessage::Options notice;
    notice.isNotifyMessage = true;
    c.entry(notice, Json{{"type", "agreeAddFriendRequest"}, {"nickName", "Grace"}, {"name", "Ada"}});
    c.entry(notice, Json{{"type", "isInBlackList"}});
    c.add(Json{{"mType", "notification"},
               {"text", "MsgTimeLimited"},
               {"nickName", "Grace"},
               {"uuid", "grace-uuid"},
               {"extraInfo", R"({"time":86400})"}});
    app::ChatMessage::Options unread;
    unread.isUnReadLine = true;
    c.entry(unread);
    c.text("Are the cards punched?");
    c.add(Json{{"mType", "hologram"}, {"text", "?"}});
    app::ChatMessage::Options cancel;
    cancel.isCancelAccountMessage = true;
    c.entry(cancel);
    c.text("Sending now…", true, app::SendType::sending);
    c.text("This one failed", true, app::SendType::sendFailed);
    c.text("Waiting for its upload", true, app::SendType::uploadFailed);
    c.text("Delivered", true, app::SendType::sendSuccess);
}

} // namespace

bool captureChatPage(const QDir& out, const Capture& capture) {
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag))) {
        app::RepositoryImpl::registerInstance(registry);
    }
    app::MessagingParts parts;
    parts.ownUuid = [] { return kGalleryOwnUuid; };
    app::installMessagingParts(parts);
    bool ok = true;
    const auto shoot = [&](Conversation& conversation, const QString& name,
                           const std::function<void(app::ChatNewController&, app::ChatNewView&)>& tune) {
        auto* controller = &registry.put(std::make_unique<app::ChatNewController>());
        controller->messageBody = conversation.body;
        app::ChatNewView page;
        page.resize(1066 - 330, 772);
        page.bind();
        tune(*controller, page);
        ok &= capture(&page, out.filePath(name), 600);
        registry.remove<app::ChatNewController>({}, true);
        registry.remove<app::ChatInputController>({}, true);
        registry.remove<app::ChatUsefulExpressionsController>({}, true);
    };

    Conversation grace(QStringLiteral("chdev_10001_10002"), QStringLiteral("Grace Hopper"));
    oneToOne(grace);
    shoot(grace, QStringLiteral("chat_one_to_one.png"),
          [](app::ChatNewController&, app::ChatNewView& page) { page.list()->jumpTo(0); });
    shoot(grace, QStringLiteral("chat_one_to_one_earlier.png"),
          [](app::ChatNewController&, app::ChatNewView& page) { page.list()->jumpTo(12); });
    shoot(grace, QStringLiteral("chat_day_label.png"), [](app::ChatNewController& c, app::ChatNewView& page) {
        page.list()->jumpTo(8);
        c.topDateLabel.setValue(
            app::getMessageTimeViewDay(c.messageBody->messages.index(12).value()->timetoken));
        c.pcScrollState.setValue(1);
    });
    shoot(grace, QStringLiteral("chat_drop_hint.png"),
          [](app::ChatNewController& c, app::ChatNewView&) { c.dragState.setValue(1); });

    Conversation team(QStringLiteral("chgpdev501"), QStringLiteral("Analytical Engine"));
    team.body->isGroup = true;
    team.body->remarkName = QStringLiteral("Analytical Engine");
    team.day(appToday());
    team.add(Json{{"mType", "text"}, {"text", "The engine table is ready."}, {"uuid", "turing-uuid"}});
    team.text("I will check the carry.");
    team.text("Meeting at four?", true);
    team.add(
        Json{{"mType", "@"},
             {"text", "~` and ~`: the cards arrived"},
             {"userList",
              R"({"index":"0","userId":"10001","name":"Ada"}~{"index":"1","userId":"10002","name":"Grace"})"},
             {"uuid", "turing-uuid"}});
    team.text("Great, see example.com/cards", true);
    shoot(team, QStringLiteral("chat_group_call_select.png"),
          [](app::ChatNewController& c, app::ChatNewView& page) {
              QList<app::ChatUserModel> users;
              for (const char* name : {"Alan", "Grace", "Katherine", "Edsger", "Ada"}) {
                  app::ChatUserModel user;
                  user.nickName = QString::fromLatin1(name);
                  users.append(user);
              }
              c.voiceUserList.assign(users);
              c.currentMemberType = 2;
              c.isMultiSelect.setValue(true);
              const app::ChatMessagePtr own = c.messageBody->messages.index(0).value();
              c.checkMarks.insert(own->timetoken, true);
              page.list()->relayout();
          });
    app::installMessagingParts({});
    return ok;
}
