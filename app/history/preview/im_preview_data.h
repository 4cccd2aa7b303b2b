#pragma once

#include "app/history/preview/preview_models.h"
#include "app/messaging/message_body.h"
#include "app/service/records/chat_message.h"

#include <QCoroTask>

#include <vector>

namespace app {

// What the media viewer pages through: one item per message, the messages ascending by time token, and
// the position of the opened message in both (0 when it is not among them).
struct PreviewList {
    MediumPreviewModels modelList;
    std::vector<ChatMessagePtr> dataList;
    int initIndex = 0;
};

// Builds the viewer's list from the conversation's stored pictures.
class ImPreviewData final {
public:
    // A burning message alone, without reading the database; otherwise the conversation's stored pictures
    // (replies quoting one included; videos and other kinds dropped), each with the local path the
    // conversation's in-memory copy knows.
    static QCoro::Task<PreviewList> loadAllMediaMessage(MessageBodyPtr body, ChatMessagePtr message);
    // One item per message, in order: a picture from its local copy in the file folder (or the local path
    // the message knows), else from the network; any other message a video item.
    static QCoro::Task<MediumPreviewModels> getPreviewModelsFormMessages(std::vector<ChatMessagePtr> messages);
    [[nodiscard]] static MediumPreviewModelPtr modelOf(const ChatMessage& message);
};

} // namespace app
