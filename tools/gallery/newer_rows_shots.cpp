// The rows of the newer conversation page in their row view: own and received texts with every send mark,
// mentions and links, a forwarded and an edited message, burn-after-reading marks, the small rows, a group in
// multi-select mode, each notice kind as a local notice and as a notice card, and the image, video, voice
// and file bodies in their states.
#include "app/chat_screen/chat_reply_body.h"
#include "app/conversation/chat_new_controller.h"
#include "app/conversation/chat_top_pins.h"
#include "app/conversation/member_list_select.h"
#include "app/message_views/newer_rows_view.h"
#include "app/messaging/contact_manage_service.h"
#include "app/service/http/repository_impl.h"
#include "app/ui_kit/time_labels.h"
#include "framework/registry.h"
#include "tools/gallery/newer_rows_world.h"

#include <QDateTime>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <functional>
#include <string>

namespace {

using Capture = std::function<bool(QWidget*, const QString&, int)>;
using Json = nlohmann::ordered_json;

// Builds one conversation for a picture, row by row, without a server. Each call of add() makes a
// message from a JSON map, stores it in body under the current value of next and moves next on, so
// rows lie in time in the order of the calls. The returned message lets the caller change its
// state afterwards, before the conversation is drawn.
class RowsConversation {
public:
    RowsConversation(const QString& channel, const QString& name) {
        body = app::MessageBody::create(0, channel);
        body->nickName = name;
        // Timetokens count units of 100 nanoseconds, so the milliseconds of 09:05 today are
        // multiplied by 10000. Starting from today's date keeps the rows on the current day
        // whenever the pictures are taken.
        next = QDateTime(appToday(), QTime(9, 5)).toMSecsSinceEpoch() * 10000;
    }
    // Own rows and received rows differ in position, in the default uuid and in the sender name.
    // The name is always Ada or Grace, even when the map names another uuid.
    app::ChatMessagePtr add(Json map, bool own = false, app::SendType state = app::SendType::sendSuccess,
                            app::ChatMessage::Options options = {}) {
        // Set from own on every call, so a position put into options by the caller is overwritten.
        options.position = own;
        // Only a missing uuid is filled in. A map that names its own sender, such as turing-uuid,
        // keeps it.
        if (!map.contains("uuid")) {
            map["uuid"] = own ? kGalleryOwnUuid.toStdString() : std::string("grace-uuid");
        }
        auto message = std::make_shared<app::ChatMessage>(
            next, std::make_shared<Json>(std::move(map)), QString(),
            own ? QStringLiteral("Ada") : QStringLiteral("Grace Brewster Murray Hopper"),
            static_cast<int>(state), options);
        // The state goes in twice: as a plain integer to the constructor above and here as the
        // value of the observable field.
        message->sendType.setValue(state);
        body->messages.add(next, message, app::Order::desc);
        // 600,000,000 units of 100 nanoseconds are one minute, so the rows lie seven minutes
        // apart: 09:05, 09:12, 09:19 and so on. The step also gives every row its own key in
        // messages.
        next += 600'000'000LL * 7;
        return message;
    }
    app::ChatMessagePtr text(const std::string& words, bool own = false,
                             app::SendType state = app::SendType::sendSuccess) {
        return add(Json{{"mType", "text"}, {"text", words}}, own, state);
    }
    // Adds a received row whose kind comes from an option flag, not from mType. set is a plain
    // function pointer, so only free functions such as day or lambdas without captures fit. The
    // default map has no text, which is enough for the day row and the unread line.
    void flagged(void (*set)(app::ChatMessage::Options&), Json map = Json{{"mType", "text"}}) {
        app::ChatMessage::Options options;
        set(options);
        add(std::move(map), false, app::SendType::sendSuccess, options);
    }
    app::MessageBodyPtr body;
    // The timetoken the next added row will get; it only grows.
    qint64 next = 0;
};

void day(app::ChatMessage::Options& o) {
    o.isTimeMessage = true;
}
void unread(app::ChatMessage::Options& o) {
    o.isUnReadLine = true;
}
void notice(app::ChatMessage::Options& o) {
    o.isNotifyMessage = true;
}

} // namespace

void installNewerRowsWorld() {
    framework::Registry& registry = framework::Registry::instance();
    // A repository that is already registered stays in use; a second one under the same tag is not
    // made. leaveNewerRowsWorld does not take it out again.
    if (!registry.isRegistered<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag))) {
        app::RepositoryImpl::registerInstance(registry);
    }
    app::ContactManageSevice& store = app::ContactManageSevice::instance();
    app::FriendList alan;
    alan.userId = 10003;
    alan.userUUid = QStringLiteral("turing-uuid");
    alan.nickName = QStringLiteral("Alan");
    // The remark differs from the nickname, so a picture shows which of the two a row used. The
    // uuid and id here are the ones the rows refer to as turing-uuid and 10003.
    alan.friendRemark = QStringLiteral("Alan (Bletchley)");
    store.friends.add(10003, alan);
    app::MessagingParts parts;
    parts.ownUuid = [] { return kGalleryOwnUuid; };
    parts.contacts = &store;
    app::installMessagingParts(parts);
}

// Clears the whole friend list, not just Alan, and replaces the messaging parts with default ones.
// The repository stays registered.
void leaveNewerRowsWorld() {
    app::ContactManageSevice::instance().friends.clear();
    app::installMessagingParts({});
}

// Each conversation is filled first and then handed to shoot, which draws it in a view of its own.
// A failed capture only turns ok to false; the remaining pictures are still taken.
bool captureNewerRows(const QDir& out, const Capture& capture) {
    framework::Registry& registry = framework::Registry::instance();
    installNewerRowsWorld();
    bool ok = true;
    // Draws one conversation into one file. tune runs after the controller has its messages and
    // before the view exists, so the view is built on the final state. The controller is
    // registered anew for each picture, so modes such as multi-select do not carry over.
    const auto shoot = [&](RowsConversation& conversation, const QString& name, QSize size,
                           const std::function<void(app::ChatNewController&)>& tune) {
        auto* controller = &registry.put(std::make_unique<app::ChatNewController>());
        controller->messageBody = conversation.body;
        tune(*controller);
        app::newer::RowsView view;
        view.resize(size);
        view.setConversation(conversation.body);
        // The order matters: the model takes in the messages, the layout then measures them, and
        // only then is there a bottom to scroll to. If the rows are taller than the given size,
        // the picture shows the end of the conversation.
        view.model()->sync();
        view.relayout();
        view.scrollToBottom();
        ok &= capture(&view, out.filePath(name), 600);
        // Taken out by force after each picture, as is the selection controller, so the next
        // conversation starts with nothing selected.
        registry.remove<app::ChatNewController>({}, true);
        registry.remove<app::MemberListSelectController>({}, true);
    };

    // A one-to-one conversation: texts both ways with every send mark, links, forwards, edits and burns.
    RowsConversation grace(QStringLiteral("chdev_10001_10002"), QStringLiteral("Grace Hopper"));
    grace.flagged(day);
    grace.text("Good morning! The notes are at www.example.com/notes and example.org/plain (no link).");
    // The read mark is set on the returned message after it was added; the next row leaves it
    // unset, so the picture holds both marks.
    grace.text("Thanks, reading them now.", true)->isRead = true;
    grace.text("Sent, not read yet.", true);
    grace.text("Sending…", true, app::SendType::sending);
    grace.text("This one failed", true, app::SendType::sendFailed);
    grace.add(Json{{"mType", "image"}, {"text", "{}"}}, true, app::SendType::uploading);
    grace.add(Json{{"mType", "link"}, {"text", "Guide: https://docs.example.org/guide"}}, true);
    grace.add(Json{{"mType", "link"}, {"text", "https://example.org/loom"}});
    // For a forwarded message replyType holds the original sender's uuid and name joined by ~.
    // This one names the friend installed with a remark; the next names the own account.
    grace.add(Json{{"mType", "text"},
                   {"text", "Meeting at four."},
                   {"isEdit", 2},
                   {"replyType", "turing-uuid~Alan Turing"}});
    grace.add(Json{{"mType", "text"},
                   {"text", "Quoted from me."},
                   {"isEdit", 2},
                   {"replyType", kGalleryOwnUuid.toStdString() + "~Ada"}},
              true);
    // The old wording and descriptionText differ on purpose of comparison: the picture tells which
    // of the two fields an edited row draws.
    grace.add(
        Json{{"mType", "text"}, {"text", "old"}, {"isEdit", 1}, {"descriptionText", "The engine is ready"}});
    grace.add(
        Json{{"mType", "text"}, {"text", "old"}, {"isEdit", 1}, {"descriptionText", "Edited on my side"}},
        true);
    // isKeep is a string that contains JSON, not a nested object. extraInfo in the notice cards
    // further down has the same form.
    grace.add(Json{{"mType", "text"}, {"text", "Pinned for later"}, {"isKeep", R"({"is_keep":1})"}});
    grace.flagged(unread);
    // For a burning message mType says only that it burns; the kind of its content stands in
    // replyType. The image, video and file rows of the media conversation follow the same rule.
    grace.add(Json{{"mType", "burning"}, {"replyType", "text"}, {"text", "secret"}});
    // The opened state is set directly on the message, with 42 as the seconds value, so no click
    // is needed to show it beside the unopened one above.
    auto opened = grace.add(Json{{"mType", "burning"}, {"replyType", "text"}, {"text", "Read me fast"}});
    opened->isBurningOpen.setValue(true);
    opened->burningSecond.setValue(42);
    grace.add(Json{{"mType", "burning"}, {"replyType", "text"}, {"text", "My secret"}}, true);
    grace.text("😀🎉");
    shoot(grace, QStringLiteral("newer_rows_texts.png"), {420, 1700}, [](app::ChatNewController&) {});

    // A group in multi-select mode as an ordinary member: boxes beside the user's own, gaps beside the
    // others.
    RowsConversation team(QStringLiteral("chgpdev501"), QStringLiteral("Analytical Engine"));
    team.body->isGroup = true;
    team.flagged(day);
    // userList is not a JSON array but single JSON objects joined by ~. Here the text has one ~`
    // marker for two entries, with index 0 and 1; the own message below has two markers side by
    // side and gives both entries index 1. Alan is in the friend list, while Katherine and Dorothy
    // are not.
    team.add(Json{
        {"mType", "@"},
        {"text", " and ~`: the cards arrived, see example.com/cards"},
        {"userList",
         R"({"index":"0","userId":"10003","name":"Alan"}~{"index":"1","userId":"10009","name":"Katherine"})"},
        {"uuid", "turing-uuid"}});
    // Kept so that the tuning step below can tick this very message.
    auto mine = team.text("Meeting at four?", true);
    team.add(
        Json{
            {"mType", "@"},
            {"text", "thanks ~`~`"},
            {"userList",
             R"({"index":"1","userId":"10009","name":"Katherine"}~{"index":"1","userId":"10010","name":"Dorothy"})"}},
        true);
    team.add(Json{{"mType", "text"}, {"text", "I will check the carry."}, {"uuid", "kj-uuid"}});
    shoot(team, QStringLiteral("newer_rows_group_select.png"), {420, 640}, [&](app::ChatNewController& c) {
        c.currentMemberType = 2;
        c.isMultiSelect.setValue(true);
        // Ticks the own message before the view is built, so its box is already checked in the
        // first drawing.
        app::ChatTopController::addMessageCheckItem(c, mine);
    });

    // The small rows and every notice.
    RowsConversation notices(QStringLiteral("chgpdev502"), QStringLiteral("Notices"));
    notices.body->isGroup = true;
    notices.flagged(day);
    // All kinds get the same map with every name field filled, so a kind can take the fields it
    // needs and the list can grow by adding a string.
    for (const char* kind : {"join", "remove", "delete", "addGroupManagers", "removeGroupManagers",
                             "groupNameModify", "agreeAddFriendRequest", "isInBlackList"}) {
        notices.flagged(
            notice, Json{{"mType", kind}, {"nickName", "Alan"}, {"name", "Grace"}, {"groupName", "Engine"}});
    }
    // Adds a notice card: mType is the same for all and the kind stands in text. The fields in
    // extra are laid over the defaults, so they can replace uuid or nickName as well as add new
    // ones.
    const auto card = [&](const char* kind, Json extra = Json::object()) {
        Json map{{"mType", "notification"}, {"text", kind}, {"uuid", "grace-uuid"}, {"nickName", "Grace"}};
        for (auto it = extra.begin(); it != extra.end(); ++it) {
            map[it.key()] = it.value();
        }
        notices.add(map);
    };
    card("createMembers", {{"nikeNames", "Alan"}});
    card("joinMembers", {{"nikeNames", "Alan,Katherine"}});
    card("removeMembers", {{"nikeNames", "Dorothy"}});
    card("groupNameModify", {{"groupName", "Difference Engine"}});
    card("addGroupManagers", {{"nikeNames", "Alan,Katherine"}});
    card("removeGroupManagers", {{"nikeNames", "Alan"}});
    card("initiativeDeleteGroup");
    // The uuid given here replaces grace-uuid, so the card names the own account as its sender,
    // although the row is still added as a received one.
    card("agreeApply", {{"uuid", kGalleryOwnUuid.toStdString()}, {"groupName", "Grace"}});
    card("voiceInvite");
    card("cancelInvite");
    card("callTimeOut");
    card("reject");
    card("busyMessage");
    // Read as seconds, 3723 is 1 hour, 2 minutes and 3 seconds (3600 + 120 + 3), so all three
    // parts of a duration are non-zero.
    card("leaveRoom", {{"timeLength", 3723}});
    card("close");
    card("groupInvite");
    // 604800 is 7 × 24 × 3600, the seconds of seven days. The next card gives -1 instead, to show
    // the same notice without a positive duration.
    card("MsgTimeLimited", {{"extraInfo", R"({"time":604800})"}});
    card("MsgTimeLimited", {{"extraInfo", R"({"time":-1})"}});
    card("keepMessage", {{"keepMessageToken", "17000000000000001"}});
    // This row and the next three carry nothing but their type and the default uuid, so they show
    // what a row draws when no other field is there.
    notices.add(Json{{"mType", "financeFn"}});
    notices.add(Json{{"mType", "transfer"}});
    notices.add(Json{{"mType", "voiceCall"}});
    notices.add(Json{{"mType", "voice"}});
    shoot(notices, QStringLiteral("newer_rows_notices.png"), {420, 1720},
          [](app::ChatNewController& c) { c.canChangeTimeLimit = true; });
    // Images and videos in their states, drawn from pictures made here (an own message's file is read).
    QTemporaryDir pictures;
    // Paints a gradient with a white circle, saves it in the temporary folder and returns its
    // path. The circle makes stretching visible, as it would turn into an oval. For 800 × 400 its
    // centre is (266, 200) and its radius 80; for 300 × 600 the radius of 120 around x = 100 runs
    // past the left edge. The files vanish with pictures, which therefore has to outlive the media
    // capture.
    const auto picture = [&](const QString& name, QSize size, QColor from, QColor to) {
        QImage image(size, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, size.width(), size.height());
        gradient.setColorAt(0, from);
        gradient.setColorAt(1, to);
        painter.fillRect(image.rect(), gradient);
        painter.setPen(QPen(Qt::white, 6));
        painter.drawEllipse(QPoint(size.width() / 3, size.height() / 2), size.height() / 5,
                            size.height() / 5);
        // Painting has to be finished before the image is saved.
        painter.end();
        const QString path = pictures.filePath(name);
        image.save(path);
        return path.toStdString();
    };
    const std::string wide = picture(QStringLiteral("wide.png"), {800, 400}, 0xFF6715FF, 0xFF03D5C2);
    const std::string tall = picture(QStringLiteral("tall.png"), {300, 600}, 0xFFFF9D3F, 0xFFFF5F82);
    // Gives the size as JSON text, for example {"fileUrlSize":{"width":800,"height":400}}, which
    // image messages carry in their text field. Video messages below give width and height as
    // fields of their own.
    const auto size = [](int w, int h) {
        return Json{{"fileUrlSize", {{"width", w}, {"height", h}}}}.dump();
    };
    RowsConversation media(QStringLiteral("chdev_10001_10004"), QStringLiteral("Ada Lovelace"));
    media.add(Json{{"mType", "image"}, {"path", wide}, {"text", size(800, 400)}}, true);
    // The progress is a fraction, set on the returned message: 0.6 is 60 percent.
    media
        .add(Json{{"mType", "image"}, {"path", tall}, {"text", size(300, 600)}}, true,
             app::SendType::uploading)
        ->sendProgress.setValue(0.6);
    media.add(Json{{"mType", "image"}, {"path", wide}, {"text", size(800, 400)}}, true,
              app::SendType::uploadFailed);
    // Another user's picture: a local path he names is never read, so the placeholder shows.
    media.add(Json{{"mType", "image"}, {"path", wide}, {"text", size(800, 400)}});
    media.add(Json{{"mType", "burning"}, {"replyType", "image"}, {"path", wide}});
    media.add(Json{{"mType", "burning"}, {"replyType", "image"}, {"path", wide}}, true);
    // The still comes from localImage, so the row has a picture although path names no file made
    // here. The received video further down has no localImage.
    media.add(Json{{"mType", "video"},
                   {"path", "/none/clip.mp4"},
                   {"localImage", wide},
                   {"width", 800},
                   {"height", 400}},
              true);
    media
        .add(Json{{"mType", "video"},
                  {"path", "/none/tall.mp4"},
                  {"localImage", tall},
                  {"width", 300},
                  {"height", 600}},
             true, app::SendType::uploading)
        ->sendProgress.setValue(0.3);
    media.add(
        Json{{"mType", "video"}, {"path", "https://media.example/v.mp4"}, {"width", 800}, {"height", 400}});
    media.add(Json{{"mType", "burning"}, {"replyType", "video"}, {"path", "https://media.example/b.mp4"}});
    media.add(Json{{"mType", "voice"}, {"timeLength", 7}});
    // Marked as playing directly on the message; no sound is started here. With 65 this length
    // passes one minute, while the one above stays below it.
    media.add(Json{{"mType", "voice"}, {"timeLength", 65}}, true)->isPlaying.setValue(true);
    // The name has two dots and an extension in capitals, so it tests how the file type is taken
    // from the name. 1536 bytes are 1.5 × 1024, and the 1000000 of the next file stays just under
    // 1024 × 1024.
    media.add(Json{{"mType", "file"}, {"fileName", "report.final.PDF"}, {"size", 1536}});
    media.add(Json{{"mType", "file"}, {"fileName", "engine-notes.txt"}, {"size", 1000000}}, true);
    media
        .add(Json{{"mType", "file"}, {"fileName", "draft.docx"}, {"size", 4096}}, true,
             app::SendType::uploading)
        ->sendProgress.setValue(0.4);
    media.add(Json{{"mType", "burning"}, {"replyType", "file"}, {"fileName", "secret.doc"}});
    // A reply whose quoted message is known (the gallery has no database) and one whose quoted message is
    // gone.
    const app::ChatMessagePtr answered = media.add(Json{{"mType", "reply"},
                                                        {"replyType", "text"},
                                                        {"text", "Yes, the second one."},
                                                        {"replyTimeToken", "1"}},
                                                   true);
    app::ReplyQuote quote;
    quote.state = app::ReplyQuote::State::shown;
    // The quoted message is itself a row of this conversation. It is added after the reply, so it
    // also stands later in time.
    quote.quoted = media.add(Json{{"mType", "text"}, {"text", "Which draft do you prefer?"}});
    quote.name = QStringLiteral("Grace");
    quote.preview = QStringLiteral("Which draft do you prefer?");
    // The quote is filed under the channel and the timetoken of the reply, not of the quoted
    // message. It has to be in place before the view is drawn; the reply added next gets no such
    // entry.
    app::ReplyQuotes::instance().preset(media.body->sendChannel, answered->timetoken, quote);
    media.add(Json{{"mType", "reply"}, {"replyType", "text"}, {"text", "Noted."}, {"replyTimeToken", "2"}});
    shoot(media, QStringLiteral("newer_rows_media.png"), {420, 2700}, [](app::ChatNewController&) {});
    // The quotes live in a shared instance, so the preset one would otherwise stay after this
    // function.
    app::ReplyQuotes::instance().clear();

    leaveNewerRowsWorld();
    return ok;
}
