// The newer conversation page: a group with its pinned banner, the mention picker, the friend panel of a
// one-to-one conversation, the drop hint, multi-select mode with its bar, the day capsule while scrolling,
// and the pinned-messages page.
#include "app/conversation/chat_new_controller.h"
#include "app/conversation/chat_top_pins.h"
#include "app/conversation/member_list_select.h"
#include "app/message_views/zavezozor_chat_pin_list.h"
#include "app/message_views/zavezozor_chat_view.h"
#include "app/messaging/contact_manage_service.h"
#include "app/service/http/repository_impl.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/time_labels.h"
#include "framework/registry.h"
#include "tools/gallery/gallery_scenes.h"

#include <QDateTime>
#include <QDir>

#include <functional>

namespace {

using Capture = std::function<bool(QWidget*, const QString&, int)>;
using Json = nlohmann::ordered_json;

// A conversation of the shots: messages from nine in the morning on, seven minutes apart.
struct NewerPageConversation {
    // Starts today at 09:05 in token units of 100 nanoseconds, so the times on the messages are
    // the same on whatever day the shots are taken.
    NewerPageConversation(const QString& channel, const QString& name, bool group) {
        body = app::MessageBody::create(0, channel);
        body->nickName = name;
        body->isGroup = group;
        next = QDateTime(app::timeTokenToLocal(app::nowTimeToken()).date(), QTime(9, 5)).toMSecsSinceEpoch() *
               10000;
    }
    // Fills in a missing uuid, files the message under the current token and moves the token on.
    // The sender's name counts for received messages only; an own one is signed Ada regardless.
    app::ChatMessagePtr add(Json map, bool own = false,
                            const QString& sender = QStringLiteral("Grace Hopper")) {
        app::ChatMessage::Options options;
        options.position = own;
        if (!map.contains("uuid")) {
            map["uuid"] = own ? kGalleryOwnUuid.toStdString() : std::string("grace-uuid");
        }
        auto message =
            std::make_shared<app::ChatMessage>(next, std::make_shared<Json>(std::move(map)), QString(),
                                               own ? QStringLiteral("Ada") : sender, 2, options);
        // Set explicitly after construction, so the message counts as sent whatever number the
        // constructor was given.
        message->sendType.setValue(app::SendType::sendSuccess);
        body->messages.add(next, message, app::Order::desc);
        // Seven minutes in token units, 4,200,000,000. The group's six messages therefore run from
        // 09:05 to 09:40.
        next += 600'000'000LL * 7;
        return message;
    }
    app::ChatMessagePtr text(const std::string& words, bool own = false,
                             const QString& sender = QStringLiteral("Grace Hopper")) {
        return add(Json{{"mType", "text"}, {"text", words}}, own, sender);
    }
    app::MessageBodyPtr body;
    qint64 next = 0;
};

// Makes one entry for the pinned banner. Its keys, m_type and time_token, are spelled differently
// from the mType of a message map, so a message's map cannot be used here as it is.
Json pin(const char* kind, qint64 token, Json fields) {
    fields["m_type"] = kind;
    fields["time_token"] = token;
    return fields;
}

} // namespace

// Prepares the repository, the messaging parts and the group's record once, then takes each shot
// with new controllers over one of two conversations.
bool captureNewerChatPage(const QDir& out, const Capture& capture) {
    framework::Registry& registry = framework::Registry::instance();
    // Registered only when absent, so a repository that an earlier capture left in place is kept.
    if (!registry.isRegistered<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag))) {
        app::RepositoryImpl::registerInstance(registry);
    }
    app::MessagingParts parts = app::messagingParts();
    // The user's uuid must be the one that add() writes into own messages, or the two would name
    // different people.
    parts.ownUuid = [] { return kGalleryOwnUuid; };
    parts.contacts = &app::ContactManageSevice::instance();
    app::installMessagingParts(parts);
    // The group's name comes from its record in the contact store.
    app::GroupModel engine;
    engine.id = 501;
    // The channel has to equal that of the group conversation below, and the id the "501" given to
    // its controller, for the record to belong to it.
    engine.groupChannelName = QStringLiteral("chgpdev501");
    engine.chatGroupName = QStringLiteral("Analytical Engine");
    app::ContactManageSevice::instance().groups.add(501, engine);
    bool ok = true;

    NewerPageConversation group(QStringLiteral("chgpdev501"), QStringLiteral("Analytical Engine"), true);
    // This message and the file after it are kept by pointer, because the pins refer to their
    // tokens and the pinned page shows the same objects.
    const auto agenda = group.text("Agenda for Thursday: the carry mechanism, then the cards.");
    // text is a string of JSON holding the local file name, while name and size stand beside it as
    // fields of the map.
    const auto notes = group.add(Json{{"mType", "file"},
                                      {"text", R"({"localfileName":"engine-notes.pdf"})"},
                                      {"file_name", "engine-notes.pdf"},
                                      {"file_size", 34}},
                                 false, QStringLiteral("Alan Turing"));
    group.text("Pinned the three things we keep looking for.", true);
    group.text("The card for Alan is in the pins too.", false, QStringLiteral("Katherine Johnson"));
    group.text("Thanks, I will bring the tape.", false, QStringLiteral("Alan Turing"));
    group.text("See you all on Thursday.", true);

    NewerPageConversation grace(QStringLiteral("chdev_10001_10002"), QStringLiteral("Grace Hopper"), false);
    // Question and side alternate at different rates, every third and every second message, so
    // both people ask and answer. Sixteen messages seven minutes apart run from 09:05 to 10:50.
    for (int i = 0; i < 16; ++i) {
        grace.text(i % 3 == 0 ? "Did the compiler pass the test deck?" : "Yes, all of it on the second run.",
                   i % 2 == 0);
    }

    // One page of the route's over the conversation; tune sets its modes before the shot.
    const auto shoot =
        [&](NewerPageConversation& conversation, const QString& name,
            const std::function<void(app::ChatNewController&, app::ZavezozorChatView&)>& tune) {
            // The page below is constructed without a conversation, so the controller has to be
            // registered and filled beforehand.
            auto* chat = &registry.put(std::make_unique<app::ChatNewController>());
            chat->messageBody = conversation.body;
            // Exactly one of the two ids is set: the group's for a group, the other person's for a
            // one-to-one conversation.
            chat->groupId = conversation.body->isGroup ? QStringLiteral("501") : QString();
            chat->fUuid = conversation.body->isGroup ? QString() : QStringLiteral("grace-uuid");
            if (conversation.body->isGroup) {
                chat->currentTopIndex = 0;
                // Three pins, matching total. The first two carry the tokens of real messages; the
                // card takes the file's token plus one, which is distinct and belongs to no
                // message, as the next one comes seven minutes later.
                chat->topMessages.setValue(
                    Json{{"total", 3},
                         {"list",
                          Json::array(
                              {pin("text", agenda->timetoken,
                                   {{"text", "Agenda for Thursday: the carry mechanism, then the cards."}}),
                               pin("file", notes->timetoken, {{"file_name", "engine-notes.pdf"}}),
                               pin("card", notes->timetoken + 1, {{"f_name", "Alan Turing"}})})}});
            }
            {
                // The inner block destroys the window and its page before the controllers they use
                // are removed.
                QWidget window;
                window.resize(900, 700);
                app::OverlayHost::install(&window);
                auto* page = new app::ZavezozorChatView(std::nullopt, &window);
                page->setGeometry(0, 0, 900, 700);
                window.show();
                // Runs once the page is built and shown, so a mode set here reaches a live page as
                // it would in use.
                tune(*chat, *page);
                ok &= capture(&window, out.filePath(name), 700);
            }
            // Removed even though only the mention shot registers it, so that shot's members
            // cannot show up in a later one.
            registry.remove<app::MemberListSelectController>({}, true);
            registry.remove<app::ChatNewController>({}, true);
            registry.remove<app::ChatInputController>({}, true);
        };

    shoot(group, QStringLiteral("newer_chat_group_pins.png"),
          [](app::ChatNewController&, app::ZavezozorChatView&) {});
    shoot(group, QStringLiteral("newer_chat_mention_picker.png"),
          [&](app::ChatNewController& chat, app::ZavezozorChatView&) {
              // Registered inside the tune step and left there; shoot removes it after the
              // capture.
              auto& members =
                  registry.put(std::make_unique<app::MemberListSelectController>(QStringLiteral("501")));
              QList<app::FriendList> list;
              // The first entry names its type so that the others can be plain braces. The id also
              // yields the uuid, for example uuid-10002, which keeps the members distinct.
              for (const auto& [id, name] : {std::pair<qint64, const char*>{10002, "Grace Hopper"},
                                             {10003, "Alan Turing"},
                                             {10004, "Katherine Johnson"},
                                             {10005, "Edsger Dijkstra"},
                                             {10041, "李白"}}) {
                  app::FriendList member;
                  member.userId = id;
                  member.userUUid = QStringLiteral("uuid-%1").arg(id);
                  member.nickName = QString::fromUtf8(name);
                  list << member;
              }
              // The members are in place before the list is made visible, so it does not open
              // empty.
              members.memberList.assign(list);
              chat.isAtListVisible.setValue(true);
          });
    shoot(grace, QStringLiteral("newer_chat_friend_panel.png"),
          [](app::ChatNewController& chat, app::ZavezozorChatView&) {
              chat.isInfoPanelVisible.setValue(true);
          });
    shoot(grace, QStringLiteral("newer_chat_drop_hint.png"),
          [](app::ChatNewController& chat, app::ZavezozorChatView&) { chat.dragState.setValue(1); });
    shoot(group, QStringLiteral("newer_chat_multi_select.png"),
          [](app::ChatNewController& chat, app::ZavezozorChatView&) { chat.isMultiSelect.setValue(true); });
    shoot(grace, QStringLiteral("newer_chat_day_capsule.png"),
          [](app::ChatNewController& chat, app::ZavezozorChatView&) {
              // Nothing scrolls in this shot, so the label and the scroll state are both set by
              // hand, the label first so that the capsule has its text when it appears.
              chat.topDateLabel.setValue(QStringLiteral("Today"));
              chat.pcScrollState.setValue(1);
          });

    // The pinned-messages page over the group.
    {
        auto* chat = &registry.put(std::make_unique<app::ChatNewController>());
        chat->messageBody = group.body;
        // This controller holds a plain pointer to the conversation's controller, which is why it
        // is the first of the two to be removed below.
        auto& pins = registry.put(std::make_unique<app::ChatTopPinMessageController>());
        pins.chatController = chat;
        pins.chatMessages.assign({agenda, notes});
        // The count is separate from the list and must be kept equal to it by hand: two messages
        // here, although the banner above announces three pins.
        pins.pinCount.setValue(2);
        app::ZavezozorChatTopPinMessagesView page;
        page.resize(600, 600);
        ok &= capture(&page, out.filePath(QStringLiteral("newer_chat_pin_list.png")), 700);
        registry.remove<app::ChatTopPinMessageController>({}, true);
        registry.remove<app::ChatNewController>({}, true);
        registry.remove<app::ChatInputController>({}, true);
    }
    return ok;
}
