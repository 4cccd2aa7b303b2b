// The newer rows' cards, page cards and burn-after-reading frames, the replies with their quote bars over
// each quoted kind and each content kind, the service account's messages and the finance cards; and the
// desktop conversation page with the service and finance messages.
#include "app/chat_screen/chat_message_list.h"
#include "app/chat_screen/chat_new_view.h"
#include "app/chat_screen/chat_reply_body.h"
#include "app/conversation/chat_new_controller.h"
#include "app/conversation/chat_side_controllers.h"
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

// Builds a conversation in memory, so a shot needs neither a server nor stored messages. Each
// add() takes the token in next and moves it on, which makes call order both time order and row
// order. The body is shared with the controller and view that show it.
class BodiesConversation {
public:
    BodiesConversation(const QString& channel, const QString& name) {
        body = app::MessageBody::create(0, channel);
        body->nickName = name;
        // Tokens count units of 100 nanoseconds, hence milliseconds times 10000. The date is
        // today's but the clock time is fixed at 09:05, so the times shown on the messages do not
        // depend on when the gallery runs.
        next = QDateTime(app::timeTokenToLocal(app::nowTimeToken()).date(), QTime(9, 5)).toMSecsSinceEpoch() *
               10000;
    }
    // Takes the map by value because it fills in the sender and then moves it into the message.
    // The returned pointer is the same object that sits in the list, so a caller can still change
    // the message after adding it.
    app::ChatMessagePtr add(Json map, bool own = false) {
        app::ChatMessage::Options options;
        options.position = own;
        // A uuid given by the caller is kept; otherwise it follows the side the message is on, so
        // that own and the sender's uuid agree.
        if (!map.contains("uuid")) {
            map["uuid"] = own ? kGalleryOwnUuid.toStdString() : std::string("grace-uuid");
        }
        auto message =
            std::make_shared<app::ChatMessage>(next, std::make_shared<Json>(std::move(map)), QString(),
                                               own ? QStringLiteral("Ada") : QStringLiteral("Grace"),
                                               static_cast<int>(app::SendType::sendSuccess), options);
        body->messages.add(next, message, app::Order::desc);
        // 600,000,000 units are one minute, so messages stand three minutes apart: 09:05, 09:08,
        // 09:11. The step also keeps every key in the list distinct.
        next += 600'000'000LL * 3;
        return message;
    }
    // A reply whose quoted message is known (the gallery has no database).
    app::ChatMessagePtr reply(Json map, Json quoted, bool own = false, bool quotedOwn = false) {
        // Both keys are overwritten whatever the caller passed. The reply token "1" matches the
        // timetoken 1 given to the quoted message below.
        map["mType"] = "reply";
        map["replyTimeToken"] = "1";
        // The reply has to be added first, because its quote is filed under the timetoken that
        // add() gives it.
        const app::ChatMessagePtr made = add(std::move(map), own);
        app::ReplyQuote quote;
        quote.state = app::ReplyQuote::State::shown;
        app::ChatMessage::Options options;
        options.position = quotedOwn;
        // The quoted message goes into the quote alone and not into body->messages, so it gets no
        // row of its own. It also bypasses add(), so its map has no uuid unless the caller wrote
        // one.
        quote.quoted =
            std::make_shared<app::ChatMessage>(1, std::make_shared<Json>(std::move(quoted)), QString(),
                                               quotedOwn ? QStringLiteral("Ada") : QStringLiteral("Grace"),
                                               static_cast<int>(app::SendType::sendSuccess), options);
        // Files the quote under channel and reply token in a shared store, ready before a view
        // asks for it. The entries outlive this object, which is why the capture clears the store
        // at its end.
        app::ReplyQuotes::instance().preset(body->sendChannel, made->timetoken, quote);
        return made;
    }
    app::MessageBodyPtr body;
    // Token of the next message to be added, in 100 nanosecond units; the constructor replaces the
    // zero.
    qint64 next = 0;
};

// Draws a diagonal gradient, corner to corner, and saves it in the folder under the given name,
// whose suffix selects the image format. The result is a path and not the picture, so the folder
// must outlive every view that loads it.
std::string gradientPicture(QTemporaryDir& folder, const QString& name, QSize size, QColor from, QColor to) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    // Painting is finished explicitly so that the painter has let go of the image before it is
    // saved.
    painter.end();
    const QString path = folder.filePath(name);
    image.save(path);
    return path.toStdString();
}

// The finance messages carry extraInfo as JSON text inside the map, not as a nested object, so the
// value is serialised here.
std::string info(Json value) {
    return value.dump();
}

} // namespace

// Installs the shared world, takes the shots one after another and leaves the world again. A
// failed capture only turns ok false; the remaining shots are still taken, so one run yields as
// many pictures as it can.
bool captureNewerBodies(const QDir& out, const Capture& capture) {
    framework::Registry& registry = framework::Registry::instance();
    installNewerRowsWorld();
    bool ok = true;
    const auto shoot = [&](BodiesConversation& conversation, const QString& name, QSize size) {
        // The registry owns the controller and the raw pointer is good until the remove below. It
        // is registered and given its conversation before the view is built, so the view can find
        // it from the start.
        auto* controller = &registry.put(std::make_unique<app::ChatNewController>());
        controller->messageBody = conversation.body;
        app::newer::RowsView view;
        view.resize(size);
        view.setConversation(conversation.body);
        // The order matters: rows come from the model, their heights from the layout, and the
        // bottom position from those heights.
        view.model()->sync();
        view.relayout();
        view.scrollToBottom();
        ok &= capture(&view, out.filePath(name), 700);
        // The next shot registers a fresh controller of the same type, so this one must be gone by
        // then. The member picker's controller is removed too, so that no state passes from one
        // conversation to the next.
        registry.remove<app::ChatNewController>({}, true);
        registry.remove<app::MemberListSelectController>({}, true);
    };
    // Declared at function level because the pictures are read from disk while the shots are
    // taken; the folder and its files go when the function returns.
    QTemporaryDir folder;
    // 800 by 450 is also the size written into the image reply further down, so the announced and
    // the real proportions agree.
    const std::string wide =
        gradientPicture(folder, QStringLiteral("wide.png"), {800, 450}, 0xFF6715FF, 0xFF03D5C2);
    const std::string warm =
        gradientPicture(folder, QStringLiteral("warm.png"), {600, 400}, 0xFFFF9D3F, 0xFFFF5F82);

    // Cards, a page card and the burn-after-reading frames.
    BodiesConversation cards(QStringLiteral("chdev_10001_10002"), QStringLiteral("Grace Hopper"));
    cards.add(Json{{"mType", "card"}, {"fName", "Alan Turing"}, {"id", "100003"}, {"cardAvatar", ""}});
    // Differs from the card above in more than its side: the name is too long for a short line,
    // the id is a number instead of text, and cardAvatar is absent instead of empty.
    cards.add(Json{{"mType", "card"},
                   {"fName", "Katherine Johnson, who computed the trajectories"},
                   {"id", 100009}},
              true);
    cards.add(Json{{"mType", "burning"}, {"replyType", "text"}, {"text", "A hidden note"}});
    // Opened through the returned pointer after it was added. The message before it has the same
    // kind and side but stays unopened, which puts both states in one picture.
    cards.add(Json{{"mType", "burning"}, {"replyType", "text"}, {"text", "Opened, burning now"}})
        ->isBurningOpen.setValue(true);
    cards.add(Json{{"mType", "burning"}, {"replyType", "text"}, {"text", "My own note"}}, true);
    // userList is a raw string, so the map holds JSON text and not a nested object.
    cards.add(Json{{"mType", "burning"},
                   {"replyType", "@"},
                   {"burningType", "@"},
                   {"text", "see ~`, please"},
                   {"userList", R"({"index":"1","userId":"10003","name":"Alan"})"}},
              true);
    // Only the carried kind is named, with no name or id for the card, so the frame has to manage
    // without them.
    cards.add(Json{{"mType", "burning"}, {"replyType", "card"}, {"text", "?"}});
    // The same picture is added once as an own message and once as a received one, so the two
    // frames differ by side alone.
    cards.add(Json{{"mType", "burning"}, {"replyType", "image"}, {"path", wide}}, true);
    cards.add(Json{{"mType", "burning"}, {"replyType", "image"}, {"path", wide}});
    cards.add(Json{{"mType", "burning"}, {"replyType", "file"}, {"fileName", "plans.pdf"}, {"size", 2048}},
              true);
    cards.add(Json{{"mType", "burning"}, {"replyType", "voice"}, {"timeLength", 9}});
    shoot(cards, QStringLiteral("newer_bodies_cards.png"), {420, 1500});

    // Replies: the quote bar over each quoted kind, and each kind of the reply's own content.
    BodiesConversation replies(QStringLiteral("chdev_10001_10003"), QStringLiteral("Alan Turing"));
    // From here the reply's own content stays plain text while the quoted kind changes. The quoted
    // map names its uuid itself, since add() does not fill it in for quoted messages.
    replies.reply(Json{{"replyType", "text"}, {"text", "Lovely colours."}},
                  Json{{"mType", "image"}, {"path", warm}, {"uuid", "turing-uuid"}}, true);
    replies.reply(Json{{"replyType", "text"}, {"text", "Printed it."}},
                  Json{{"mType", "file"}, {"fileName", "engine-notes.pdf"}});
    // The one reply here that quotes a message of the user's own: own is false and quotedOwn is
    // true.
    replies.reply(Json{{"replyType", "text"}, {"text", "I heard it."}}, Json{{"mType", "voice"}}, false,
                  true);
    replies.reply(Json{{"replyType", "text"}, {"text", "Which part?"}},
                  Json{{"mType", "video"}, {"url", wide}}, true);
    replies.reply(Json{{"replyType", "text"}, {"text", "Added him."}},
                  Json{{"mType", "card"}, {"fName", "Alan Turing"}, {"cardAvatar", ""}});
    replies.reply(Json{{"replyType", "text"}, {"text", "Sure."}},
                  Json{{"mType", "@"},
                       {"text", "ask ~`about it"},
                       {"userList", R"({"index":"1","userId":"10003","name":"A"})"}},
                  true);
    // The quoted message is itself a reply, so its mType says only that; what it carries is in its
    // replyType, here a card.
    replies.reply(Json{{"replyType", "text"}, {"text", "Him again."}},
                  Json{{"mType", "reply"}, {"replyType", "card"}, {"fName", "Alan Turing"}});
    // A quoted kind with no fields besides its type, so nothing in the map can serve as the
    // quote's words.
    replies.reply(Json{{"replyType", "text"}, {"text", "Done."}}, Json{{"mType", "topUpWithdraw"}}, true);
    // From here the reply's own content changes instead. For an image, text holds the picture's
    // size as serialised JSON, {"fileUrlSize":{"width":800,"height":450}}, and not words to show.
    replies.reply(Json{{"replyType", "image"},
                       {"path", wide},
                       {"text", Json{{"fileUrlSize", {{"width", 800}, {"height", 450}}}}.dump()}},
                  Json{{"mType", "text"}, {"text", "Send me the banner"}}, true);
    replies.reply(Json{{"replyType", "file"}, {"fileName", "banner-sources.zip"}, {"size", 520000}},
                  Json{{"mType", "text"}, {"text", "And the sources?"}});
    replies.reply(Json{{"replyType", "card"}, {"fName", "Grace Hopper"}, {"id", "100002"}},
                  Json{{"mType", "text"}, {"text", "Who should I ask?"}});
    replies.reply(Json{{"replyType", "voice"}, {"timeLength", 14}},
                  Json{{"mType", "text"}, {"text", "Say it"}}, true);
    replies.reply(Json{{"replyType", "reply"}, {"text", "A reply of a reply stops here."}},
                  Json{{"mType", "reply"}, {"replyType", "text"}, {"text", "The first answer"}});
    // Quoted messages that are gone: the widths of the reply's own text.
    replies.add(Json{{"mType", "reply"}, {"replyType", "text"}, {"text", "ok"}, {"replyTimeToken", "2"}});
    // Added with add() and not reply(), so no quote is preset for these messages. Their tokens "2"
    // and "3" also differ from the "1" of the known quotes. The same short text on both sides
    // shows the narrow case twice.
    replies.add(Json{{"mType", "reply"}, {"replyType", "text"}, {"text", "ok"}, {"replyTimeToken", "3"}},
                true);
    shoot(replies, QStringLiteral("newer_bodies_replies.png"), {460, 2400});

    // The service account's messages of each carried kind, and the finance cards.
    BodiesConversation service(QStringLiteral("chsndev301"), QStringLiteral("Murvel News"));
    // Set on the body before the shot, since the view takes the conversation's kind from there and
    // not from the messages.
    service.body->isServiceNumber = true;
    service.add(Json{{"mType", "service"}, {"service_type", "text"}, {"text", "Welcome to the news."}});
    // The keys are shared with other kinds: path is the picture here, while fileName and fName
    // hold two lines of words.
    service.add(Json{{"mType", "service"},
                     {"service_type", "html5"},
                     {"path", wide},
                     {"fileName", "This week on the engine"},
                     {"fName", "Cards, carries and a new loom"},
                     {"url", "https://news.example/1"}});
    service.add(Json{{"mType", "service"}, {"service_type", "link"}, {"text", "https://example.org/news"}});
    service.add(Json{{"mType", "service"}, {"serviceType", "text"}, {"text", "/init_follow"}}, true);
    // Carries a kind but no content fields at all, unlike its neighbours.
    service.add(Json{{"mType", "service"}, {"service_type", "vote"}});
    service.add(Json{
        {"mType", "service"}, {"service_type", "file"}, {"fileName", "timetable.xlsx"}, {"size", 23552}});
    shoot(service, QStringLiteral("newer_bodies_service.png"), {420, 1000});

    BodiesConversation money(QStringLiteral("chdev_10001_10005"), QStringLiteral("Wallet"));
    // This text puts = between key and value, so it is not valid JSON and cannot come from info().
    // The adjacent raw literals join into one string without a break.
    money.add(Json{{"mType", "financeOrder"},
                   {"extraInfo",
                    R"({"source_type"=1,"tribe_name"="Engine Club","tribe_random_id"="T-501","gold_type"=2,)"
                    R"("create_time"=1709640000,"order_no"="PO-1","order_gold"=1200,"exchange_rate"="0.98",)"
                    R"("amount"=1176,"wallet_address"="TQ8vWalletAddress0001"})"}});
    money.add(Json{{"mType", "financeNotify"},
                   {"extraInfo", info({{"order_type", 1},
                                       {"order_status", 4},
                                       {"amount", 12550},
                                       {"fee_amount", 150},
                                       {"service_fee", 25},
                                       {"order_no", 88123},
                                       {"payment_type", 1},
                                       {"transaction_channel", "Harbour Bank"},
                                       {"create_time", 1709640000}})}});
    // Unlike the notice above, this one leaves out the fees and the transaction channel, so the
    // card is also seen with fields absent.
    money.add(Json{{"mType", "financeNotify"},
                   {"extraInfo", info({{"order_type", 2},
                                       {"order_status", 3},
                                       {"amount", 5000},
                                       {"order_no", 88124},
                                       {"payment_type", 2},
                                       {"create_time", 1709640000}})}});
    money.add(Json{{"mType", "financeReview"},
                   {"extraInfo", info({{"amount", 10000}, {"review_amount", 9950}, {"order_id", 31}})}});
    // Only a status, with no amounts and no order id: the sparse counterpart of the review above.
    money.add(Json{{"mType", "financeReview"}, {"extraInfo", info({{"order_status", 2}})}});
    // Added without extraInfo first, because its creation time is derived from the token add()
    // assigns. As the sixth message it stands at 09:20; dividing by 10,000,000 gives seconds, and
    // taking off 30 * 60 gives 08:50. The write reaches the listed message because the map is
    // shared.
    const app::ChatMessagePtr fn = money.add(Json{{"mType", "financeFn"}});
    (*fn->map)["extraInfo"] =
        info({{"amount", 20000}, {"create_time", fn->timetoken / 10'000'000 - 30 * 60}, {"expire_time", 60}});
    // Text that does not parse as JSON, to show the card when its details cannot be read.
    money.add(Json{{"mType", "financeFn"}, {"extraInfo", "not an object"}});
    shoot(money, QStringLiteral("newer_bodies_finance.png"), {420, 1900});

    // The desktop conversation page shows the same service and finance bodies.
    {
        // A body of its own under the same channel and name as the earlier service conversation;
        // none of that one's messages appear here.
        BodiesConversation desk(QStringLiteral("chsndev301"), QStringLiteral("Murvel News"));
        desk.body->isServiceNumber = true;
        desk.add(Json{{"mType", "service"}, {"service_type", "text"}, {"text", "Welcome to the news."}});
        // The path is a web address here and not a file from the temporary folder, so the size in
        // text is the only measure of the picture the message itself brings.
        desk.add(Json{{"mType", "service"},
                      {"service_type", "image"},
                      {"path", "https://news.example/banner.png"},
                      {"text", Json{{"fileUrlSize", {{"width", 800}, {"height", 450}}}}.dump()}});
        desk.add(Json{{"mType", "financeNotify"},
                      {"extraInfo", info({{"order_type", 2},
                                          {"order_status", 2},
                                          {"amount", 5000},
                                          {"order_no", 88124},
                                          {"payment_type", 1},
                                          {"create_time", 1709640000}})}});
        desk.add(Json{{"mType", "financeReview"},
                      {"extraInfo", info({{"amount", 10000}, {"review_amount", 9950}, {"order_id", 31}})}});
        // With source_type 2 the text carries user_ fields where the earlier order, with
        // source_type 1, carried tribe_ fields.
        desk.add(Json{{"mType", "financeOrder"},
                      {"extraInfo",
                       R"({"source_type"=2,"user_nickname"="Kim","user_random_id"="5","gold_type"=4,)"
                       R"("create_time"=1709640000,"order_no"="PO-2","order_gold"=300,"exchange_rate"="1.2",)"
                       R"("amount"=360})"}});
        // As in shoot, the controller is registered and holds its conversation before the page is
        // constructed.
        auto* controller = &registry.put(std::make_unique<app::ChatNewController>());
        controller->messageBody = desk.body;
        app::ChatNewView page;
        page.resize(1066 - 330, 1700);
        page.bind();
        // Fixes the list at offset zero after binding, so the shot does not depend on where
        // binding left it.
        page.list()->jumpTo(0);
        ok &= capture(&page, out.filePath(QStringLiteral("desktop_service_finance.png")), 900);
        // Only the first of these was put into the registry by name above. The other two are
        // removed as well, so that later captures start without them.
        registry.remove<app::ChatNewController>({}, true);
        registry.remove<app::ChatInputController>({}, true);
        registry.remove<app::ChatUsefulExpressionsController>({}, true);
    }
    // The presets sit in a shared store under channel and token, and would otherwise still answer
    // for the same keys in a later capture.
    app::ReplyQuotes::instance().clear();
    leaveNewerRowsWorld();
    return ok;
}
