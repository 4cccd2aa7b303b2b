#pragma once

#include "app/messaging/message_body.h"
#include "app/service/records/chat_message.h"

#include <QString>

namespace app {

class UploadFilesPool;

// Steps shared by the senders of pictures, files and videos.

// The file folder's copy of a picked file: the picked path when the folder already holds a file of that
// name or the path is an address, else a copy made now; the path itself when the copy fails.
[[nodiscard]] QString sandboxedCopy(const QString& path, const QString& name);

// The edited message is still one of the conversation's, not deleted meanwhile.
[[nodiscard]] bool stillListed(const MessageBodyPtr& conversation, const ChatMessagePtr& message);

// The edited message takes its new kind (its wrapped kind for a reply or burn message) and description;
// its own description stays when none is given; it is marked edited.
void applyReplacedKind(ChatMessage& edited, const char* kind, const QString& description);

// The upload pool of the conversation page's services, else the process-wide one.
[[nodiscard]] UploadFilesPool& chatUploadPool();

} // namespace app
