// The media, card, burn-after-reading and notification bodies of the conversation page in their states:
// received and own pictures, videos, voice notes, files and cards; uploading, failed, downloading and
// downloaded; burning messages unopened and opened; the notification lines of groups and calls.
#include "app/chat_screen/chat_message_list.h"
#include "app/chat_screen/chat_new_view.h"
#include "app/conversation/chat_media_download.h"
#include "app/conversation/chat_new_controller.h"
#include "app/conversation/chat_side_controllers.h"
#include "app/conversation/media_progress.h"
#include "app/service/http/repository_impl.h"
#include "app/service/local_files.h"
#include "app/ui_kit/time_labels.h"
#include "framework/registry.h"
#include "tools/gallery/gallery_scenes.h"

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <functional>
#include <string>

namespace {

using Capture = std::function<bool(QWidget*, const QString&, int)>;
using Json = nlohmann::ordered_json;

// A picture in the app's temporary folder, where the bodies may read it.
std::string picture(const QString& name, QSize size, QColor from, QColor to) {
    // Falls back to the system's temporary folder when the app reports none. The folder is fixed
    // and the file names are too, so a later run writes over the earlier pictures.
    const QString folder = QDir(app::LocalFiles::getTempDir().value_or(QDir::tempPath()))
                               .filePath(QStringLiteral("gallery_media"));
    QDir().mkpath(folder);
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor(255, 255, 255, 150));
    painter.setPen(Qt::NoPen);
    // The circle sits in the middle with a radius of a fifth of the height: for 1200 x 800 the
    // centre is (600, 400) and the radius 160. It stays round in a shot only if the body scales
    // the picture evenly.
    painter.drawEllipse(QPoint(size.width() / 2, size.height() / 2), size.height() / 5, size.height() / 5);
    // Painting must have ended before the image is written to disk.
    painter.end();
    const QString path = QDir(folder).filePath(name);
    image.save(path);
    return path.toStdString();
}

// Collects the messages of one scene in a message body that a page can show. The body is shared
// with the controller, and next holds the time token for the following message, so messages take
// their times from the order of the add calls.
class MediaConversation {
public:
    explicit MediaConversation(const QString& channel) {
        body = app::MessageBody::create(0, channel);
        body->nickName = QStringLiteral("Grace Hopper");
        // Time tokens count in units of 100 ns, hence milliseconds times 10000. Starting at nine
        // o'clock today keeps the times of day in the pictures the same whenever the gallery runs.
        next = QDateTime(QDate::currentDate(), QTime(9, 0)).toMSecsSinceEpoch() * 10000;
    }
    // Builds a message, stores it in the body and returns it, so a caller can go on to set its
    // progress, playing or opened state. The own flag decides the side, the sender's name and the
    // default uuid together.
    app::ChatMessagePtr add(Json map, bool own = false, app::SendType state = app::SendType::sendSuccess) {
        app::ChatMessage::Options options;
        options.position = own;
        // A uuid already in the map is kept. The notification lines rely on this, since they name
        // their sender themselves.
        if (!map.contains("uuid")) {
            map["uuid"] = own ? kGalleryOwnUuid.toStdString() : std::string("grace-uuid");
        }
        auto message = std::make_shared<app::ChatMessage>(
            next, std::make_shared<Json>(std::move(map)), QString(),
            own ? QStringLiteral("Ada") : QStringLiteral("Grace"), static_cast<int>(state), options);
        // The state goes into the constructor as a number and is set again here as the enum value
        // that observers of sendType read.
        message->sendType.setValue(state);
        body->messages.add(next, message, app::Order::desc);
        // 600,000,000 units of 100 ns are 60 seconds, so the messages fall at 9:00, 9:01, 9:02 and
        // so on. The step also gives each message a distinct token, which is its key in the body.
        next += 600'000'000LL;
        return message;
    }
    app::MessageBodyPtr body;
    qint64 next = 0;
};

// A media message carries a second JSON document as a string in its text field, so the object is
// dumped and not nested. For the tower, fileUrlSize holds width 600 and height 1200, the true size
// of the drawn file.
std::string imageText(const std::string& path, int width, int height) {
    return Json{{"smallBigUrl", path}, {"fileUrlSize", Json{{"width", width}, {"height", height}}}}.dump();
}

// Same idea for a video, but with the size under vmUrlSize. The still picture is not part of this
// text; callers pass it in the message's url field.
std::string videoText(int width, int height) {
    return Json{{"originUrl", "https://cdn.example/never-downloaded.mp4"},
                {"vmUrlSize", Json{{"width", width}, {"height", height}}}}
        .dump();
}

} // namespace

// Draws the sample pictures first, because the messages refer to them by path, then fills one
// conversation for each picture and hands it to shoot. The messaging parts are replaced for the
// length of the call and emptied at the end.
bool captureMediaBodies(const QDir& out, const Capture& capture) {
    framework::Registry& registry = framework::Registry::instance();
    // A repository that is already registered under this tag is left in place; one is added only
    // when there is none.
    if (!registry.isRegistered<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag))) {
        app::RepositoryImpl::registerInstance(registry);
    }
    app::MessagingParts parts;
    // The same uuid is stamped on own messages by add, so code that compares a message's sender
    // with the user's uuid finds them equal.
    parts.ownUuid = [] { return kGalleryOwnUuid; };
    app::installMessagingParts(parts);
    bool ok = true;
    // Shows one conversation on a fresh page. The controller is registered and given its body
    // before the page is built and bound, since no controller is passed to the page directly.
    const auto shoot = [&](MediaConversation& conversation, const QString& name) {
        auto* controller = &registry.put(std::make_unique<app::ChatNewController>());
        controller->messageBody = conversation.body;
        app::ChatNewView page;
        page.resize(1066 - 330, 900);
        page.bind();
        page.list()->jumpTo(0);
        ok &= capture(&page, out.filePath(name), 900);
        // The controllers are removed after each picture so that the next one starts from new
        // state. Only the first was put here; the input and expressions controllers are taken out
        // as well in case the page brought them in.
        registry.remove<app::ChatNewController>({}, true);
        registry.remove<app::ChatInputController>({}, true);
        registry.remove<app::ChatUsefulExpressionsController>({}, true);
    };

    const std::string harbour =
        picture(QStringLiteral("harbour.png"), QSize(1200, 800), QColor(0xFF2E86DE), QColor(0xFF6C5CE7));
    const std::string tower =
        picture(QStringLiteral("tower.png"), QSize(600, 1200), QColor(0xFF00B894), QColor(0xFF0984E3));
    const std::string cover =
        picture(QStringLiteral("cover.png"), QSize(640, 360), QColor(0xFF2D3436), QColor(0xFF636E72));
    // The covers match the sizes stated in the video texts: 360 x 640 is half of 720 x 1280, and
    // the wide cover, 640 x 360, is half of 1280 x 720.
    const std::string tallCover =
        picture(QStringLiteral("tall.png"), QSize(360, 640), QColor(0xFF6C5CE7), QColor(0xFFE17055));

    // Received bodies: pictures, videos not downloaded and downloading, a voice note playing, files, a card.
    MediaConversation received(QStringLiteral("chdev_gallery_media_in"));
    // The path and the smallBigUrl inside the text both name the same local file, so the picture
    // can be shown without a request.
    received.add(Json{{"mType", "image"}, {"path", harbour}, {"text", imageText(harbour, 1200, 800)}});
    received.add(Json{{"mType", "image"},
                      {"path", tower},
                      {"text", imageText(tower, 600, 1200)},
                      {"descriptionText", "The tower at dusk"}});
    received.add(Json{{"mType", "video"}, {"url", cover}, {"text", videoText(1280, 720)}});
    const app::ChatMessagePtr downloading =
        received.add(Json{{"mType", "video"}, {"url", tallCover}, {"text", videoText(720, 1280)}});
    const app::ChatMessagePtr voice =
        received.add(Json{{"mType", "voice"}, {"path", "https://cdn.example/v.mp3"}, {"timeLength", 75}});
    voice->isPlaying.setValue(true);
    // The three files cover different magnitudes: 348160 is 340 x 1024, 23552 is 23 x 1024, and 24
    // stays below 1024. The last one also has its extension in capitals.
    received.add(Json{{"mType", "file"}, {"fileName", "engine-notes.pdf"}, {"size", 348160}});
    received.add(Json{{"mType", "file"}, {"fileName", "carry-table.xlsx"}, {"size", 23552}});
    received.add(Json{{"mType", "file"}, {"fileName", "README.TXT"}, {"size", 24}});
    received.add(Json{{"mType", "card"}, {"fName", "Alan Turing"}, {"id", 100003}, {"cardAvatar", ""}});
    // The second video downloads, 40 % done.
    const auto download = app::ChatVideoDownloadController::forMessage(downloading);
    download->downloadState.setValue(app::ChatVideoDownloadController::downloading);
    // The progress is kept in two places, a shared store keyed by time token and the message's own
    // download controller. Both get 0.4, so the body shows one value whichever it reads, and both
    // are set before the page is built.
    app::MediaProgress::instance().set(downloading->timetoken, 0.4, true);
    download->progress.setValue(0.4);
    shoot(received, QStringLiteral("chat_media_received.png"));

    // Own bodies: sent, uploading and failed.
    MediaConversation own(QStringLiteral("chdev_gallery_media_out"));
    own.add(Json{{"mType", "image"}, {"path", harbour}, {"text", imageText(harbour, 1200, 800)}}, true);
    // add returns the message, so the progress is set on it in the same statement, before shoot
    // builds the page.
    own.add(Json{{"mType", "image"}, {"path", tower}, {"text", imageText(tower, 600, 1200)}}, true,
            app::SendType::uploading)
        ->setSendProgress(0.6);
    // Uses the same picture as the first own message, so the two differ in their sending state and
    // not in their content.
    own.add(Json{{"mType", "image"}, {"path", harbour}, {"text", imageText(harbour, 1200, 800)}}, true,
            app::SendType::sendFailed);
    own.add(Json{{"mType", "video"}, {"url", cover}, {"text", videoText(1280, 720)}}, true);
    own.add(Json{{"mType", "video"}, {"url", tallCover}, {"text", videoText(720, 1280)}}, true,
            app::SendType::uploading)
        ->setSendProgress(0.3);
    own.add(Json{{"mType", "voice"}, {"path", "/tmp/own.m4a"}, {"timeLength", 9}}, true);
    own.add(Json{{"mType", "file"}, {"fileName", "slides.pptx"}, {"size", 5242880}}, true,
            app::SendType::uploading)
        ->setSendProgress(0.75);
    own.add(Json{{"mType", "file"}, {"fileName", "report.docx"}, {"size", 40960}}, true,
            app::SendType::sendFailed);
    shoot(own, QStringLiteral("chat_media_own.png"));

    // Burn after reading: unopened and opened texts, the picture, video and file placeholders, an own link.
    MediaConversation burning(QStringLiteral("chdev_gallery_media_burn"));
    burning.add(Json{{"mType", "burning"}, {"replyType", "text"}, {"text", "Read me once."}});
    // Starts like the first burning text and is then marked as opened, which puts both states next
    // to each other in one picture.
    burning
        .add(Json{{"mType", "burning"}, {"replyType", "text"}, {"text", "Opened: this goes in a minute."}})
        ->isBurningOpen.setValue(true);
    // For a burning message, mType says only that it burns; replyType names the kind of content,
    // and the remaining fields are those of an ordinary message of that kind.
    burning.add(Json{{"mType", "burning"},
                     {"replyType", "image"},
                     {"path", harbour},
                     {"text", imageText(harbour, 1200, 800)}});
    burning.add(
        Json{{"mType", "burning"}, {"replyType", "video"}, {"url", cover}, {"text", videoText(1280, 720)}});
    burning.add(
        Json{{"mType", "burning"}, {"replyType", "file"}, {"fileName", "secret.pdf"}, {"size", 1024}});
    burning.add(Json{{"mType", "burning"}, {"replyType", "link"}, {"text", "example.org/secret"}}, true);
    // Carries no card fields at all, so this body has to be drawn from its type alone.
    burning.add(Json{{"mType", "burning"}, {"replyType", "card"}});
    shoot(burning, QStringLiteral("chat_media_burning.png"));

    // Notification lines of a group and of calls.
    MediaConversation notices(QStringLiteral("chgpgallery_notices"));
    // Starts from common fields and lets the given ones replace them, key by key. A notice with a
    // uuid of its own therefore loses "turing-uuid" but keeps the name Alan Turing.
    const auto notice = [&](Json fields) {
        Json map{{"mType", "notification"}, {"nickName", "Alan Turing"}, {"uuid", "turing-uuid"}};
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            map[it.key()] = it.value();
        }
        notices.add(std::move(map));
    };
    notice({{"text", "joinMembers"}, {"nikeNames", "Grace"}});
    // Several names travel in one string separated by commas, not as a JSON array; this line has
    // three, the one before it a single name.
    notice({{"text", "createMembers"}, {"nikeNames", "Grace,Ada,Edsger"}});
    notice({{"text", "addGroupManagers"}, {"nikeNames", "Grace,Ada"}});
    notice({{"text", "groupNameModify"}, {"groupName", "Analytical Engine"}});
    notice({{"text", "voiceInvite"}});
    // The two leaveRoom lines use a length below 60 and one above 3600, so short and long
    // durations both appear.
    notice({{"text", "leaveRoom"}, {"timeLength", 59}});
    notice({{"text", "leaveRoom"}, {"timeLength", 4210}});
    // This busy line comes from the user's own uuid and the next from the other person's, with the
    // same text key. The own flag of add stays false for both, so only the uuid tells them apart.
    notice({{"text", "busyMessage"}, {"uuid", kGalleryOwnUuid.toStdString()}});
    notice({{"text", "busyMessage"}});
    notice({{"text", "callTimeOut"}});
    notice({{"text", "close"}});
    shoot(notices, QStringLiteral("chat_media_notifications.png"));

    // Installs empty parts so that the gallery's uuid function does not remain in force for what
    // runs next.
    app::installMessagingParts({});
    return ok;
}
