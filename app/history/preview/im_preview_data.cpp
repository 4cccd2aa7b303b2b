/*
 * Turns chat messages into the items a media viewer shows, and picks which messages those are.
 * loadAllMediaMessage gathers and sorts the messages and finds the opened one, then
 * getPreviewModelsFormMessages runs modelOf on each in turn. Models and messages therefore share
 * one order, and a single index fits both. modelOf prefers a file on disk and falls back to a
 * network address. The class holds no state of its own.
 */
#include "app/history/preview/im_preview_data.h"

#include "app/history/preview/preview_sources.h"
#include "app/messaging/message_fields.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/database/database_tool.h"
#include "app/service/files/image_utils.h"
#include "app/service/local_files.h"

#include <algorithm>

namespace app {

namespace {

ImageUserInfoModel senderLineOf(const ChatMessage& message) {
    return ImageUserInfoModel{message.avatar, message.nickName, message.timetoken};
}

// The user's own sent file of a video: "phonePath" of the JSON in "text", or "path" when "text" is empty.
QString ownVideoFile(const ChatMessage& message) {
    // Without a position flag or a "text" entry there is no own file to name; the empty result
    // makes modelOf look elsewhere.
    if (!message.position || !message.map->contains("text")) {
        return {};
    }
    const MessageMap& text = message.map->at("text");
    if (text.is_null() || (text.is_string() && text.get<std::string>().empty())) {
        return messageTextAt(message, "path");
    }
    // Text that does not hold a JSON object, or an object without "phonePath", also gives an empty
    // path.
    const std::optional<MessageMap> object = message_values::objectInText(text);
    return object ? message_values::textAt(*object, "phonePath").value_or(QString()) : QString();
}

} // namespace

MediumPreviewModelPtr ImPreviewData::modelOf(const ChatMessage& message) {
    if (message.isImage()) {
        // A local copy: the file of the message's name in the file folder, or the path the message knows.
        std::optional<QString> local = LocalFiles::getAndVerifyLocalPathByUrl(messageTextAt(message, "fileName"));
        // The found path must still be a regular file, and a path with "http" anywhere in it is
        // dropped as an address.
        if (local && (!isRegularFile(*local) || local->contains(QLatin1String("http")))) {
            local.reset();
        }
        if (!local && message.localPath && isRegularFile(*message.localPath)) {
            local = message.localPath;
        }
        auto model = std::make_shared<MediumPreviewImageModel>();
        model->userInfo = senderLineOf(message);
        if (local) {
            model->url = *local;
            // A local picture is shown whatever its size: the image view tests isLocal before it
            // looks at fileSize, which stays unset here.
            model->isLocal = true;
            // The image view leaves out its forward button when this is set.
            model->hideForward = true;
            model->isOrigin = true;
            return model;
        }
        // A missing address becomes an empty string, so the item is still made and keeps its place
        // in the list.
        model->url = message.originImageUrl().value_or(QString());
        model->placeholderUrl = message.smallBigImageUrl().value_or(QString());
        model->fileSize = message.fileSize();
        model->isOrigin = message.isOrigin();
        return model;
    }
    // Every message that is not an image ends up here, so a message of another kind also gets a
    // video item, possibly with an empty url.
    auto model = std::make_shared<MediumPreviewVideoModel>();
    QString local = ownVideoFile(message);
    if (!isRegularFile(local)) {
        local.clear();
        const bool uploading = message.sendType.value() == SendType::uploading;
        // The remote path counts only for a video or while the message is uploading; otherwise no
        // place in the file folder is looked up.
        const QString remote = uploading || message.isVideo() ? messageTextAt(message, "path") : QString();
        const QString place = remote.isEmpty() ? QString() : LocalFiles::getLocalPathByUrl(remote);
        if (isRegularFile(place)) {
            local = place;
        }
    }
    if (const std::optional<QString> cover = ImageHelper::instance().getImageLocalPath(messageTextAt(message, "url"))) {
        model->coverPath = *cover;
    }
    if (!local.isEmpty()) {
        model->url = local;
        model->isLocal = true;
    } else {
        model->url = message.isVideo() ? messageTextAt(message, "path") : QString();
    }
    return model;
}

// The vector is taken by value, so the coroutine owns its own pointers. Each pointer is
// dereferenced unchecked: callers must pass no null entries.
QCoro::Task<MediumPreviewModels> ImPreviewData::getPreviewModelsFormMessages(std::vector<ChatMessagePtr> messages) {
    MediumPreviewModels models;
    models.reserve(messages.size());
    for (const ChatMessagePtr& message : messages) {
        models.push_back(modelOf(*message));
    }
    co_return models;
}

QCoro::Task<PreviewList> ImPreviewData::loadAllMediaMessage(MessageBodyPtr body, ChatMessagePtr message) {
    PreviewList list;
    std::vector<ChatMessagePtr> messages;
    // A burning message skips the image filter below, so a burning video is shown too.
    if (message && isBurningMessage(*message)) {
        messages.push_back(message);
    } else {
        const QString table = body ? body->sendChannel : QString();
        auto reading = messagingDatabase().selectImageAndVideoMessage(table);
        Rows rows = co_await reading;
        auto decoding = ChatMessage::fromDatabaseRows(std::move(rows));
        std::vector<ChatMessagePtr> stored = co_await decoding;
        for (ChatMessagePtr& row : stored) {
            if (!row || !row->isImage()) {
                continue;
            }
            // The local path is kept in memory only, not in the table.
            if (body) {
                // The in-memory copy is matched by time token, and its path is taken over only
                // when it is not empty.
                if (const std::optional<ChatMessagePtr> listed = body->messages.getByKey(row->timetoken);
                    listed && *listed && (*listed)->localPath && !(*listed)->localPath->isEmpty()) {
                    row->localPath = (*listed)->localPath;
                }
            }
            messages.push_back(std::move(row));
        }
    }
    if (messages.empty()) {
        co_return list;
    }
    // The sort is stable, so rows with equal time tokens keep the order they were read in. For
    // example, tokens 30, 10, 20 become 10, 20, 30, and an opened message with token 20 gets
    // initIndex 1.
    std::stable_sort(messages.begin(), messages.end(),
                     [](const ChatMessagePtr& a, const ChatMessagePtr& b) { return a->timetoken < b->timetoken; });
    // The vector is copied here because the same one is moved into dataList afterwards.
    auto modelling = getPreviewModelsFormMessages(messages);
    list.modelList = co_await modelling;
    list.dataList = std::move(messages);
    if (message) {
        const auto found = std::find_if(list.dataList.begin(), list.dataList.end(),
                                        [&message](const ChatMessagePtr& m) { return m->timetoken == message->timetoken; });
        list.initIndex = found == list.dataList.end() ? 0 : static_cast<int>(found - list.dataList.begin());
    }
    co_return list;
}

} // namespace app
