#pragma once

#include <QString>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <optional>

namespace app {

// One item of the secondary window's preview, as the windows pass it to each other in a map. The window
// uses the send state, the address, the cover, the kind, the local, burning and neighbour flags; the rest
// travels along for the main window.
struct PcPreviewData {
    // The message's send state by its position (0 sent ... 6 sending); none when the map had no valid one.
    std::optional<int> sendType;
    QString url;
    // A video's cover picture: a local file or a network address.
    QString placeholder;
    // 1 a picture; anything else a video.
    int type = 0;
    bool isLocal = false;
    bool burning = false;
    bool next = false;
    bool previous = false;
    std::optional<int> index;
    std::optional<bool> showPublisher;
    std::optional<QString> avatar;
    std::optional<QString> name;
    std::optional<QString> time;
    std::optional<QString> popLocateStr;
    std::optional<QString> copyStr;
    std::optional<QString> popSaveToOtherStr;
    std::optional<QString> deleteStr;

    // Missing or mistyped keys take their defaults; a "sendType" outside 0 to 6 counts as none.
    [[nodiscard]] static PcPreviewData forMap(const QVariantMap& map);
    [[nodiscard]] static PcPreviewData forJson(const nlohmann::ordered_json& map);
    [[nodiscard]] QVariantMap toMap() const;

    [[nodiscard]] bool isImage() const { return type == 1; }
    // Forwarding is offered only for a message that was sent.
    [[nodiscard]] bool offersForward() const { return sendType == 0; }
};

} // namespace app
