#pragma once

#include "app/chat_screen/chat_row_layout.h"

#include <functional>

namespace app {

class ChatNewController;

// What a primary press on the media box of a row does: the preview of an image, the opening or download
// of a video, the playback of a voice note, the opening of a file, the profile of a card's person.
void mediaBodyTap(ChatNewController& controller, const ChatMessagePtr& message, BodyKind body);
// Whether a secondary press opens the message menu: not on a video while it downloads.
[[nodiscard]] bool mediaBodyOffersMenu(const ChatMessagePtr& message, BodyKind body);
// The menu's download progress for the body: a video's download state, else the message's own progress.
[[nodiscard]] std::function<void(double)> mediaMenuProgress(const ChatMessagePtr& message, BodyKind body);

} // namespace app
