#pragma once

#include "app/history/preview/preview_models.h"
#include "framework/rx.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace app {

class PreviewZoomImage;
class ThrottleButton;

// The viewer's page of one picture: the zoomable picture from a local copy or the network, its medium-size
// placeholder beneath, and a bottom bar with the sender line and the zoom, forward, download and more
// buttons (the last three not while the picture burns). The zoom component's scale state goes out as
// MediumPreviewScaleChangeEvent (2.0 zoomed in, 1.0 otherwise); the zoom buttons, the wheel and a pinch
// change the scale without an event.
class MediumPreviewImageView final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinZoom = 1.0;
    static constexpr double kMaxZoom = 3.0;
    static constexpr double kZoomStep = 0.2;
    // The largest full-resolution picture loaded without a local copy.
    static constexpr qint64 kLargestOriginBytes = 2'097'152;
    static constexpr double kZoomButtonSide = 11.2 / 0.599;

    MediumPreviewImageView(MediumPreviewImageModel model, std::function<void()> onForward,
                           std::function<void()> onSave, std::function<void(QPoint globalTap)> onMore,
                           bool isBurning, QWidget* parent = nullptr);

    [[nodiscard]] const MediumPreviewImageModel& model() const { return m_model; }
    // Whether the picture itself is shown (else only the placeholder).
    [[nodiscard]] bool showsPicture() const;
    [[nodiscard]] static bool showsPicture(const MediumPreviewImageModel& model);
    [[nodiscard]] PreviewZoomImage* zoomImage() const { return m_picture; }
    [[nodiscard]] QWidget* placeholder() const { return m_placeholder; }
    [[nodiscard]] QWidget* senderLine() const { return m_sender; }
    [[nodiscard]] ThrottleButton* zoomInButton() const { return m_zoomIn; }
    [[nodiscard]] ThrottleButton* zoomOutButton() const { return m_zoomOut; }
    [[nodiscard]] ThrottleButton* forwardButton() const { return m_forward; }
    [[nodiscard]] ThrottleButton* downloadButton() const { return m_download; }
    [[nodiscard]] QWidget* moreButton() const { return m_more; }

    // The zoom buttons' step: increase adds kZoomStep, decrease takes it away, held in [1.0, 3.0].
    void onPCSetScale(ImageScaleType type);
    framework::Rx<double> zoom{kMinZoom};

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void load();
    QWidget* buildSenderLine();
    void place();

    MediumPreviewImageModel m_model;
    std::function<void()> m_onForward;
    std::function<void()> m_onSave;
    std::function<void(QPoint)> m_onMore;
    bool m_isBurning;

    QWidget* m_placeholder = nullptr;
    PreviewZoomImage* m_picture = nullptr;
    QWidget* m_bar = nullptr;
    QWidget* m_sender = nullptr;
    ThrottleButton* m_zoomIn = nullptr;
    ThrottleButton* m_zoomOut = nullptr;
    ThrottleButton* m_forward = nullptr;
    ThrottleButton* m_download = nullptr;
    QWidget* m_more = nullptr;
};

} // namespace app
