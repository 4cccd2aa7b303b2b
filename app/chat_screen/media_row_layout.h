#pragma once

#include "app/chat_screen/chat_row_layout.h"

#include <QSizeF>

#include <optional>

namespace app {

// The bodies of kind "image", "video", "voice", "file" and "card"; none for other kinds.
[[nodiscard]] std::optional<BodyKind> mediaBodyKindOf(const QString& kind);
// The body a burn-after-reading message shows: that of its inner kind, "unknown" for the others.
[[nodiscard]] BodyKind burningBodyKindOf(const ChatMessage& message);
// The fixed box of an unopened burn-after-reading text or link, none otherwise.
[[nodiscard]] std::optional<QSizeF> burnFixedBox(const ChatMessage& message, BodyKind body);
// The size of the media box of a body.
[[nodiscard]] QSizeF mediaBoxSize(const ChatMessage& message, BodyKind body);

// Places the media box of an image, video, voice, file or card body at y in bubble coordinates, the
// sender's name above a received image and the caption under the box; the new y. contentWidth grows to
// what the body needs.
double layoutMediaBody(RowLayout& out, const ChatMessage& message, double innerMax, double y,
                       double* contentWidth);
// The centred lines of a group or call notification, across the row.
void layoutNotification(RowLayout& out, const ChatMessage& message, const QString& ownUuid);

} // namespace app
