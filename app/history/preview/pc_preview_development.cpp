/*
 * Lets the main window answer a preview window that pages through a conversation's pictures and
 * videos. A record per window id is the shared state: follow writes it from the window's
 * arguments, and answer reads it, loads the conversation's media list, steps one place and writes
 * the new position back. itemMap turns the entry reached into the map the window expects. A window
 * needs follow before its first paging call, otherwise the answer is "no item"; "onClose" removes
 * the record. withServerAddresses stands apart and only rewrites arguments.
 */
#include "app/history/preview/pc_preview_development.h"

#include "app/core/console_log.h"
#include "app/history/preview/pc_preview_data.h"
#include "app/messaging/message_fields.h"
#include "app/messaging/message_management_service.h"
#include "app/ui_kit/time_labels.h"

#include <QHash>

namespace app {

namespace {

// Where one preview window stands. The url and index serve to find the start item; after the first
// successful step the position takes over and they are no longer read.
struct PcPreviewFollowed {
    QString channel;
    QString url;
    std::optional<int> index;
    // The position in the list once the list was read.
    std::optional<int> position;
};

// Returns a reference to one static hash, so a change made by one call is seen by the next. The
// key is the window id.
QHash<qint64, PcPreviewFollowed>& pcPreviewFollowed() {
    static QHash<qint64, PcPreviewFollowed> windows;
    return windows;
}

// A missing key or a value that is not a string gives an empty text, so callers need to test only
// for emptiness.
QString pcPreviewText(const nlohmann::ordered_json& map, const char* key) {
    const auto found = map.find(key);
    return found != map.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

} // namespace

nlohmann::ordered_json PcPreviewDevelopment::withServerAddresses(nlohmann::ordered_json arguments,
                                                                const QString& apiHost) {
    // Has no slash at its end, because the paths appended to it bring their own.
    const std::string origin = "https://" + apiHost.toStdString();
    const auto onServer = [&origin](nlohmann::ordered_json& map, const char* key) {
        const auto found = map.find(key);
        if (found != map.end() && found->is_string()) {
            const std::string text = found->get<std::string>();
            // rfind from position 0 can match only at the very start, so it works as a prefix
            // test. "/dev/files/a.png" gets the origin in front; "/other/a.png" and a full address
            // stay as they are.
            if (!text.empty() && text.front() == '/' && text.rfind("/dev/", 0) == 0) {
                *found = origin + text;
            }
        }
    };
    onServer(arguments, "currentUrl");
    // The preview data is JSON text inside the JSON, so it is parsed, changed and written back as
    // text. Parsing runs without exceptions: broken text gives a value that is not an object, and
    // the argument stays untouched.
    if (const auto data = arguments.find("previewData"); data != arguments.end() && data->is_string()) {
        nlohmann::ordered_json start = nlohmann::ordered_json::parse(data->get<std::string>(), nullptr, false);
        if (start.is_object()) {
            onServer(start, "url");
            onServer(start, "placeholder");
            *data = start.dump();
        }
    }
    return arguments;
}

bool PcPreviewDevelopment::handles(const QString& method) {
    static const QStringList methods{QStringLiteral("getPrevious"),       QStringLiteral("getNext"),
                                     QStringLiteral("onClickDownloadImage"), QStringLiteral("onClickDeleted"),
                                     QStringLiteral("onClickForwardContent"), QStringLiteral("onCopied"),
                                     QStringLiteral("onLocationMessaged"), QStringLiteral("onClose")};
    return methods.contains(method);
}

void PcPreviewDevelopment::follow(qint64 windowId, const nlohmann::ordered_json& arguments) {
    PcPreviewFollowed followed;
    followed.channel = pcPreviewText(arguments, "channel");
    nlohmann::ordered_json start = nlohmann::ordered_json::object();
    if (const auto data = arguments.find("previewData"); data != arguments.end()) {
        // Accepts the start map as text or already decoded. Text that does not parse is no object
        // and is skipped below, which leaves the url to "currentUrl".
        start = data->is_string() ? nlohmann::ordered_json::parse(data->get<std::string>(), nullptr, false) : *data;
    }
    if (start.is_object()) {
        const PcPreviewData item = PcPreviewData::forJson(start);
        followed.url = item.url;
        followed.index = item.index;
    }
    if (followed.url.isEmpty()) {
        followed.url = pcPreviewText(arguments, "currentUrl");
    }
    // Replaces an earlier record of the same window, so its position is empty again and the next
    // step searches for the start item anew.
    pcPreviewFollowed().insert(windowId, followed);
}

QVariantMap PcPreviewDevelopment::itemMap(const PreviewList& list, int index) {
    // The two lists are read in parallel, message and model at the same index, so the index must
    // fit both. Otherwise the map is empty.
    if (index < 0 || index >= int(list.modelList.size()) || index >= int(list.dataList.size())) {
        return {};
    }
    PcPreviewData data;
    const ChatMessagePtr& message = list.dataList[std::size_t(index)];
    const MediumPreviewModelPtr& model = list.modelList[std::size_t(index)];
    data.sendType = int(message->sendType.value());
    data.url = model->url;
    data.type = model->type() == MediumPreviewType::image ? 1 : 0;
    // The cover and the local flag belong to the concrete models; a model of neither kind keeps
    // the defaults of an empty cover and not local.
    if (const auto* image = dynamic_cast<const MediumPreviewImageModel*>(model.get())) {
        data.placeholder = image->placeholderUrl;
        data.isLocal = image->isLocal;
    } else if (const auto* video = dynamic_cast<const MediumPreviewVideoModel*>(model.get())) {
        data.placeholder = video->coverPath.value_or(QString());
        data.isLocal = video->isLocal;
    }
    data.burning = isBurningMessage(*message);
    // In a list of three, index 0 has only a next item, index 1 has both neighbours and index 2
    // only a previous one.
    data.previous = index > 0;
    data.next = index + 1 < int(list.modelList.size());
    data.index = index;
    data.showPublisher = true;
    data.avatar = message->avatar;
    data.name = message->nickName;
    data.time = getMessageTimeDay(message->timetoken) + QLatin1Char(' ') + getMessageTimeHM(message->timetoken);
    return data.toMap();
}

QCoro::Task<QVariant> PcPreviewDevelopment::answer(QString method, qint64 fromWindowId) {
    LogUtil::d(QStringLiteral("preview window %1 asks the main window: %2").arg(fromWindowId).arg(method));
    const bool previous = method == QLatin1String("getPrevious");
    if (!previous && method != QLatin1String("getNext")) {
        if (method == QLatin1String("onClose")) {
            pcPreviewFollowed().remove(fromWindowId);
        }
        co_return QVariant();
    }
    if (!pcPreviewFollowed().contains(fromWindowId)) {
        co_return QStringLiteral("no item");
    }
    // A copy, not a reference: the hash may change while the coroutine is suspended below, and a
    // reference into it could then dangle.
    PcPreviewFollowed followed = pcPreviewFollowed().value(fromWindowId);
    MessageManagementService& store = MessageManagementService::instance();
    // The fallback is read again on each call, so a window without a channel of its own follows
    // whichever chat is open at that moment.
    const QString channel = followed.channel.isEmpty() ? store.currentChannelId : followed.channel;
    auto finding = store.getOrCreateMessageBody(channel);
    MessageBodyPtr body = co_await finding;
    if (!body) {
        LogUtil::e(QStringLiteral("preview window: no conversation of the channel ") + channel);
        co_return QStringLiteral("no item");
    }
    auto loading = ImPreviewData::loadAllMediaMessage(body, nullptr);
    const PreviewList list = co_await loading;
    int position = followed.position.value_or(-1);
    // Before the first step the start item is searched by url, and the first match wins if a url
    // occurs twice. Without a match the given index counts, and without that 0, so "getNext" leads
    // to item 1.
    if (!followed.position) {
        for (int at = 0; at < int(list.modelList.size()); ++at) {
            if (list.modelList[std::size_t(at)]->url == followed.url) {
                position = at;
                break;
            }
        }
        if (position < 0) {
            position = followed.index.value_or(0);
        }
    }
    const int next = previous ? position - 1 : position + 1;
    // At either end the record stays unchanged, so a later call in the other direction still
    // starts from the item now shown.
    if (next < 0 || next >= int(list.modelList.size())) {
        co_return QStringLiteral("no item");
    }
    followed.position = next;
    pcPreviewFollowed().insert(fromWindowId, followed);
    co_return itemMap(list, next);
}

} // namespace app
