#pragma once

#include "app/core/common_dialog.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

namespace app {

// The full app's dialogs for shared code: toasts, boxes and message actions of the UI kit and the chat
// screen.
class ImCommonDialogStrategy : public CommonDialogStrategy {
public:
    // Message actions and the new-version dialog belong to pages of other parts of the app, which hand
    // them in when they are built; until then the call is logged.
    struct MessageActions {
        std::function<void(const nlohmann::ordered_json& version)> showNewVersion;
        std::function<void(const nlohmann::ordered_json& message)> forward;
        std::function<void(const nlohmann::ordered_json& message)> saveFile;
        std::function<void(const QString& channel)> clearHistory;
    };
    static MessageActions& messageActions();

    void showToastError(const QString& text) override;
    void showSuccessToast(const QString& text) override;
    void showImSnackBar(const QString& text) override;
    void showErrorImSnackBar(const QString& text) override;
    void showAlertDialog(std::function<void()> confirm, const QString& buttonText, const QString& content) override;
    void showLoadingDialog(const QString& text) override;
    void showStopServiceAlertDialog(std::function<void()> onConfirm, const QString& timeWindow) override;
    void showNewVersionDialog(const nlohmann::ordered_json& version) override;
    void showForwardingChatMsg(const nlohmann::ordered_json& message) override;
    void showSaveFile(const nlohmann::ordered_json& message) override;
    void clearHistoryMessage(const QString& channel) override;
};

// The loading box: a dark rounded box with a white spinner and the text below it; as the success notice a
// white check mark in the spinner's place.
class LoadingBox : public QWidget {
    Q_OBJECT
public:
    enum class Mark { spinner, success };
    explicit LoadingBox(const QString& text, QWidget* parent = nullptr, Mark mark = Mark::spinner);
    QString text() const;
    [[nodiscard]] Mark mark() const { return m_mark; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QString m_text;
    Mark m_mark = Mark::spinner;
    int m_angle = 0;
    int m_timer = 0;
};

// Shows the loading box with text over the window for durationMs (until something closes it when none).
// It is the window's one loading indicator (OverlayHost::showLoading): a box shown while another is open
// takes its place. onClosed runs once when it closes: after its time, or earlier when another part closes
// it (a newer box, closing every overlay, for example). Answers the overlay's id, 0 when there is no window.
std::uint64_t showLoadingBox(const QString& text, std::optional<int> durationMs, std::function<void()> onClosed = {});

// How long the success notice stays.
inline constexpr int kSuccessNoticeMs = 2000;
// The loading indicator as the success notice: a check mark and text for kSuccessNoticeMs, in the place of
// a loading box that is open. Answers the overlay's id, 0 when there is no window.
std::uint64_t showSuccessNotice(const QString& text);

// Installs the UI kit's dialog strategy and user notices (the full app only; the start-up calls it).
void installUiKitStrategies();

} // namespace app
