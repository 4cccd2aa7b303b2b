#pragma once

#include "app/core/im_event_bus.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace app {

// The kinds of items the media viewer pages through.
enum class MediumPreviewType { image, video };
// The viewer's arrows.
enum class ImageDirection { previous, next };
// The picture page's zoom buttons.
enum class ImageScaleType { increase, decrease };

// The sender line under a picture.
struct ImageUserInfoModel {
    QString avatar;
    QString nickName;
    qint64 timeToken = 0;
};

// One item of the viewer. Items are plain records: the viewer replaces a whole item, never one field.
struct MediumPreviewModel {
    virtual ~MediumPreviewModel() = default;
    [[nodiscard]] virtual MediumPreviewType type() const = 0;
    QString url;
};
using MediumPreviewModelPtr = std::shared_ptr<const MediumPreviewModel>;
using MediumPreviewModels = std::vector<MediumPreviewModelPtr>;

struct MediumPreviewImageModel final : MediumPreviewModel {
    [[nodiscard]] MediumPreviewType type() const override { return MediumPreviewType::image; }
    // url: a local file path or a network address of the picture.
    QString placeholderUrl;
    bool isLocal = false;
    bool hideForward = false;
    std::optional<qint64> fileSize;
    bool isOrigin = false;
    std::optional<ImageUserInfoModel> userInfo;

    // No picture, no flags, no size, no sender line.
    [[nodiscard]] static MediumPreviewImageModel empty() { return {}; }
};

struct MediumPreviewVideoModel final : MediumPreviewModel {
    [[nodiscard]] MediumPreviewType type() const override { return MediumPreviewType::video; }
    // url: the local file when isLocal, else the remote address.
    bool isLocal = false;
    std::optional<QString> coverPath;

    [[nodiscard]] static MediumPreviewVideoModel empty() { return {}; }
};

// The viewer was closed by a tap on it or by dragging it down.
struct MediumPreviewBackEvent : IMEvent {};
// The viewer's scale: 1.0 when the pager settles on another page, 2.0 or 1.0 for the picture's zoom state.
struct MediumPreviewScaleChangeEvent : IMEvent {
    explicit MediumPreviewScaleChangeEvent(double value = 1.0)
        : scale(value) {}
    double scale = 1.0;
};

} // namespace app
