#pragma once

#include "app/history/preview/pc_preview_data.h"
#include "app/history/preview/preview_models.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>

namespace app {

// The preview window's state: the current item, its video player, the picture's scale, the pointer over a
// side zone and the video's download progress. Every other action is the main window's (window 0): the
// controller only sends it the method.
class PcPreviewController final : public QObject {
    Q_OBJECT
public:
    static constexpr double kMinScale = 1.0;
    static constexpr double kMaxScale = 3.0;
    static constexpr double kScaleStep = 0.4;

    // A player of a local video with its controls, in parent; onReady once it has loaded the file, onError
    // when it cannot. The media library's unless a test installs its own; empty goes back to it.
    using PlayerFactory = std::function<QWidget*(QWidget* parent, const QString& file, std::function<void()> onReady,
                                                 std::function<void()> onError)>;
    static void setPlayerFactory(PlayerFactory factory);

    PcPreviewController(qint64 windowId, PcPreviewData start, std::function<void()> rebuild,
                        QObject* parent = nullptr);
    ~PcPreviewController() override;

    [[nodiscard]] const PcPreviewData& data() const { return m_data; }
    [[nodiscard]] bool needsDownload() const { return m_needsDownload; }
    // The player of the current video, once it was made; ready once it has loaded.
    [[nodiscard]] QWidget* player() const { return m_player; }
    [[nodiscard]] bool isPlayerReady() const { return m_player && m_playerReady; }
    // Where players are made; the view's item area.
    void setPlayerHost(QWidget* host) { m_playerHost = host; }
    // Replaces the current address (the window's "currentUrl").
    void setUrl(const QString& url) { m_data.url = url; }

    framework::Rx<double> scale{kMinScale};
    framework::Rx<bool> isHover{false};
    framework::Rx<double> progress{0.0};

    // Sets the item up: the old player released, a picture at scale 1, a remote video waiting for its
    // download, a local one opened in a new player. The progress starts at 0 for every item.
    void settingData(PcPreviewData data);
    void settingImage();
    void settingVideo();
    // Fetches the current video into the download folder and opens it; a failed download leaves the item
    // waiting with its button and shows the failure.
    QCoro::Task<> downloadVideoFile();
    void onPCSetScale(ImageScaleType type);
    void setIsHoverLRIcon(bool hover);
    // Asks the main window for the neighbour; a map answer becomes the current item.
    QCoro::Task<> switchImage(ImageDirection direction);
    QCoro::Task<> getPrevious() { return switchImage(ImageDirection::previous); }
    QCoro::Task<> getNext() { return switchImage(ImageDirection::next); }

    QCoro::Task<> onClickDownloadImage();
    QCoro::Task<> onClickDeleted();
    QCoro::Task<> onClickForwardContent();
    QCoro::Task<> onCopied();
    QCoro::Task<> onLocationMessaged();
    // Tells the main window without waiting for it.
    void sendClose();

    // The centred notice of a failure, in the preview's own window.
    std::function<void(const QString& text)> toast;

private:
    // Sends a method to the main window and waits for the answer; none when no window answers.
    QCoro::Task<QVariant> send(QString method);
    void releasePlayer();
    void redraw();

    qint64 m_windowId;
    PcPreviewData m_data;
    std::function<void()> m_rebuild;
    bool m_needsDownload = false;
    QPointer<QWidget> m_player;
    bool m_playerReady = false;
    QPointer<QWidget> m_playerHost;
};

} // namespace app
