// Working on messages: the message menu of an own text, a picture and a file; the reply and edit bars;
// reply bodies of a text and a picture; the pinned bar and the pinned list; multi-select with its title;
// the jump buttons with their badges.
#include "app/chat_screen/chat_message_list.h"
#include "app/chat_screen/chat_new_view.h"
#include "app/chat_screen/chat_reply_body.h"
#include "app/chat_screen/message_menu.h"
#include "app/conversation/chat_new_controller.h"
#include "app/conversation/chat_side_controllers.h"
#include "app/conversation/chat_top_pins.h"
#include "app/messaging/message_controller.h"
#include "app/service/http/repository_impl.h"
#include "app/service/records/message_values.h"
#include "app/ui_kit/overlay_host.h"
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

// The body, the pinned entries and the preset quotes all use this one channel name; a quote stored
// under another would not be found for these messages.
const QString kChannel = QStringLiteral("chdev_10001_10002");

// Holds the one conversation that all page scenes share. Unlike the controllers, which are made
// anew for each scene, the body lives through all of them, so a value set on it carries over to
// the next picture.
struct Messages {
    app::MessageBodyPtr body = app::MessageBody::create(0, kChannel);
    // Starts one hour before now, in units of 100 ns. With six messages a minute apart, the first
    // is 60 minutes old and the last 55, so none lies in the future.
    qint64 next = (QDateTime::currentMSecsSinceEpoch() - 3600 * 1000) * 10000;

    app::ChatMessagePtr add(Json map, bool own) {
        // Sets the sender from the own flag, replacing a uuid that the map may already hold.
        map["uuid"] = own ? kGalleryOwnUuid.toStdString() : std::string("grace-uuid");
        auto message = std::make_shared<app::ChatMessage>(next, std::make_shared<Json>(std::move(map)), QString(),
                                                          own ? QStringLiteral("Ada") : QStringLiteral("Grace"), 0);
        message->position = own;
        body->messages.add(next, message, app::Order::desc);
        next += 600'000'000LL;
        return message;
    }
};

// Turns a message into an entry as the pinned list expects it, with its time token as the link
// back to the message. A message without text, such as the picture or the file, gets an empty
// string.
Json pinEntry(const app::ChatMessagePtr& message, const char* kind, Json extra = Json::object()) {
    Json entry{{"id", 1},
               {"time_token", message->timetoken},
               {"chat_channel_name", kChannel.toStdString()},
               {"nick_name", "Grace Hopper"},
               {"avatar", ""},
               {"m_type", kind},
               {"text", app::message_values::textAt(*message->map, "text").value_or(QString()).toStdString()},
               {"top_user_id", 10001}};
    // The extra fields go in last, so they can add to the entry or replace a field set above; the
    // file, for instance, gets its file_name this way.
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        entry[it.key()] = it.value();
    }
    return entry;
}

} // namespace

// Takes the message menus first, each in a small window, and then the page scenes, which share one
// conversation, one set of pins and two preset quotes. What it puts into shared places, the
// quotes, the messaging parts and the lazy conversation list, is taken out again at the end.
bool captureMessageWork(const QDir& out, const Capture& capture) {
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag))) {
        app::RepositoryImpl::registerInstance(registry);
    }
    app::MessagingParts parts;
    parts.ownUuid = [] { return kGalleryOwnUuid; };
    app::installMessagingParts(parts);
    bool ok = true;

    // ---- The menus ----
    const auto menu = [&](Json map, bool own, const QString& name, std::optional<QString> localPath = std::nullopt) {
        // Each menu gets a window of its own, which is both the host of the overlay and the
        // element named in the request, so it must outlive the menu.
        QWidget window;
        window.resize(520, 260);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(0xFFF5F5F8));
        window.setPalette(palette);
        app::OverlayHost::install(&window);
        window.show();
        map["uuid"] = own ? kGalleryOwnUuid.toStdString() : std::string("grace-uuid");
        auto message =
            std::make_shared<app::ChatMessage>(17000000000000001, std::make_shared<Json>(std::move(map)), QString(),
                                               QStringLiteral("Grace"), 0);
        // Only the file scene passes a local path; for the text and the picture it stays empty.
        message->localPath = localPath;
        app::ShowChatMenuDialogEvent request;
        request.element = &window;
        request.message = message;
        // In a window 520 wide, an own message's menu is requested at x 480, near the right edge,
        // and another person's at x 40, near the left one.
        request.localPosition = QPointF(own ? 480 : 40, 30);
        app::MessageMenu::showChatMenuDialogPc(request);
        ok &= capture(&window, out.filePath(name), 300);
        // The menu's float controller is reached through a static call and outlasts this window,
        // so the menu is closed before the window goes and the next one starts from a hidden
        // state.
        app::MessageMenu::floatController().hide();
    };
    menu(Json{{"mType", "text"}, {"text", "The cards are punched."}}, true, QStringLiteral("menu_own_text.png"));
    menu(Json{{"mType", "image"}, {"path", "https://cdn.example/loom.png"}}, false, QStringLiteral("menu_image.png"));
    menu(Json{{"mType", "file"}, {"path", "https://cdn.example/notes.pdf"}, {"fileName", "notes.pdf"}}, true,
         QStringLiteral("menu_file.png"), QStringLiteral("/tmp/notes.pdf"));

    // ---- The conversation page scenes ----
    Messages grace;
    // The returned messages are kept because the replies, the quotes and the pins below need them.
    // A message must be added before its reply, since its time token exists only then.
    const app::ChatMessagePtr question = grace.add(Json{{"mType", "text"}, {"text", "Are the twelve cards in order?"}}, false);
    const app::ChatMessagePtr picture =
        grace.add(Json{{"mType", "image"}, {"path", "https://cdn.example/loom.png"}}, false);
    const app::ChatMessagePtr notes =
        grace.add(Json{{"mType", "file"}, {"path", "https://cdn.example/notes.pdf"}, {"fileName", "notes.pdf"}}, false);
    // A reply names the message it answers by its time token, stored as decimal text and not as a
    // number.
    const app::ChatMessagePtr toText = grace.add(Json{{"mType", "reply"},
                                                     {"replyType", "text"},
                                                     {"text", "Yes, the last one repeats the first."},
                                                     {"replyTimeToken", std::to_string(question->timetoken)}},
                                                true);
    const app::ChatMessagePtr toPicture = grace.add(Json{{"mType", "reply"},
                                                        {"replyType", "text"},
                                                        {"text", "That is the front card."},
                                                        {"replyTimeToken", std::to_string(picture->timetoken)}},
                                                   false);
    const app::ChatMessagePtr latest = grace.add(Json{{"mType", "text"}, {"text", "Then we run it at four."}}, true);
    grace.body->nickName = QStringLiteral("Grace Hopper");
    grace.body->groupVoice = false;
    // Makes a quote that is already in its shown state, with the answered message and its preview
    // filled in, so the reply body has its content without looking it up.
    const auto quote = [](const app::ChatMessagePtr& answered, const QString& preview) {
        app::ReplyQuote made;
        made.state = app::ReplyQuote::State::shown;
        made.quoted = answered;
        made.name = QStringLiteral("Grace");
        made.preview = preview;
        return made;
    };
    // The key is the token of the reply itself, not of the message it answers; the answered
    // message is inside the quote.
    app::ReplyQuotes::instance().preset(kChannel, toText->timetoken, quote(question, QStringLiteral("Are the twelve cards in order?")));
    app::ReplyQuotes::instance().preset(kChannel, toPicture->timetoken, quote(picture, QStringLiteral("[Picture]")));

    // Has the shape of one page of results. The total has to agree with the three entries in the
    // list, and the pinned list scene sets its count to 3 as well.
    Json pins = Json{{"pageNum", 0},
                     {"pageSize", 100},
                     {"total", 3},
                     {"list", Json::array({pinEntry(question, "text"), pinEntry(picture, "image", {{"file_path", ""}}),
                                           pinEntry(notes, "file", {{"file_name", "notes.pdf"}})})}};

    // Shows the shared conversation on a new controller and page. The tune function gets the
    // controller once the page is bound, and the optional after function gets the page just before
    // the capture.
    const auto shoot = [&](const QString& name, const std::function<void(app::ChatNewController&)>& tune,
                           const std::function<void(app::ChatNewView&)>& after = {}) {
        auto* controller = &registry.put(std::make_unique<app::ChatNewController>());
        controller->messageBody = grace.body;
        controller->topMessages.setValue(pins);
        controller->currentTopIndex = 0;
        app::ChatNewView page;
        page.resize(1066 - 330, 772);
        page.bind();
        tune(*controller);
        // Bound a second time because tune may change plain fields such as replyMessage, which
        // have no setValue to tell the page about it.
        page.bind();
        // Calling an empty std::function throws, so the default value has to be tested for first.
        if (after) {
            after(page);
        }
        ok &= capture(&page, out.filePath(name), 700);
        // Goes first because the pin controller holds a plain pointer to the chat controller,
        // which is removed next. Scenes that put no pin controller go through the same steps.
        registry.remove<app::ChatTopPinMessageController>({}, true);
        registry.remove<app::ChatNewController>({}, true);
        registry.remove<app::ChatInputController>({}, true);
        registry.remove<app::ChatUsefulExpressionsController>({}, true);
    };
    shoot(QStringLiteral("chat_pinned_bar_and_replies.png"), [](app::ChatNewController&) {});
    shoot(QStringLiteral("chat_reply_bar.png"), [&](app::ChatNewController& c) {
        // The message is set before the flag, so whatever reacts to isReply already finds the
        // picture to quote. The edit scene keeps the same order.
        c.replyMessage = picture;
        c.isReply.setValue(true);
    });
    shoot(QStringLiteral("chat_edit_bar.png"), [&](app::ChatNewController& c) {
        c.editingMessage = latest;
        c.isEdit.setValue(true);
    });
    shoot(QStringLiteral("chat_multi_select.png"), [&](app::ChatNewController& c) {
        // Selecting is switched on first and the messages are ticked afterwards, through the same
        // calls on the controller, so two of the six are selected.
        app::ChatTopController::moreSelectMessage(c);
        app::ChatTopController::addMessageCheckItem(c, latest);
        app::ChatTopController::addMessageCheckItem(c, toText);
    });
    shoot(QStringLiteral("chat_jump_buttons.png"), [&](app::ChatNewController& c) {
        // This count sits on the shared body and would outlive the scene, which is why it is put
        // back to 0 afterwards. The other values go away with the controller.
        grace.body->newMsgCount.setValue(12);
        c.showScrollToNewest.setValue(true);
        c.unreadAtCount.setValue(3);
        c.unreadAtOpen = 8;
        c.unreadButtonCount.setValue(8);
    });
    grace.body->newMsgCount.setValue(0);
    shoot(QStringLiteral("chat_pinned_list.png"), [&](app::ChatNewController& c) {
        // The list shows while a conversation list exists; it is never made here.
        framework::Registry::instance().lazyPut<app::MessageController>(
            [] { return std::unique_ptr<app::MessageController>(); });
        auto& list = framework::Registry::instance().put(std::make_unique<app::ChatTopPinMessageController>());
        // A plain pointer without ownership. It stays valid because the chat controller remains
        // registered until shoot has removed the pin controller.
        list.chatController = &c;
        QList<Json> entries;
        // Takes the entries from the same JSON that feeds the pinned bar, so the bar and the list
        // show the same three pins.
        for (const Json& entry : pins["list"]) {
            entries.push_back(entry);
        }
        list.pinList.assign(entries);
        list.pinCount.setValue(3);
        // Run after pinList has been assigned, as the messages are made from its entries, and
        // before the list is opened, so that it opens filled.
        list.convertToChatMessage();
        c.isPinListOpen.setValue(true);
    });
    // The lazy entry from the last scene is not among those that shoot removes, so it is taken out
    // here; otherwise later code would find a conversation list registered.
    registry.remove<app::MessageController>({}, true);
    // The preset quotes sit in a store shared by the whole process and would otherwise still be
    // there for later scenes.
    app::ReplyQuotes::instance().clear();
    app::installMessagingParts({});
    return ok;
}
