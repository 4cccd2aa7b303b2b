#pragma once

#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/send_file_dialog.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace app {

class ImageLoad;
class ThrottleButton;

// A picture from a local path drawn 120 high across its width, cropped to cover its box.
class ImageW final : public QWidget {
    Q_OBJECT
public:
    explicit ImageW(const QString& path, QWidget* parent = nullptr);
    [[nodiscard]] bool hasPicture() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};

// The confirmation of a photo just taken: the receiver, the picture, a one-line description, "cancel"
// and "send". "send" closes the dialog, then hands the description (possibly empty) to onSend; a tap
// outside closes it without sending.
class SendImageDialog final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 400;
    static constexpr int kMinHeight = 150;
    static constexpr int kMaxHeight = 500;

    SendImageDialog(SendFileConversation conversation, QString picturePath,
                    std::function<void(const QString& description)> onSend, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* descriptionInput() const { return m_description; }
    [[nodiscard]] ThrottleButton* cancelButton() const { return m_cancel; }
    [[nodiscard]] ThrottleButton* sendButton() const { return m_send; }
    [[nodiscard]] ImageW* picture() const { return m_picture; }
    [[nodiscard]] ImageLoad* receiverAvatar() const { return m_avatar; }
    [[nodiscard]] std::optional<OverlayHost::Id> overlayId() const { return m_overlayId; }
    // The overlay closed it, by a button or by a tap outside.
    void overlayClosed();

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend SendImageDialog* sendImageDialog(SendFileConversation, QString,
                                            std::function<void(const QString&)>);
    void close();

    std::function<void(const QString&)> m_onSend;
    QLineEdit* m_description = nullptr;
    ThrottleButton* m_cancel = nullptr;
    ThrottleButton* m_send = nullptr;
    ImageW* m_picture = nullptr;
    ImageLoad* m_avatar = nullptr;
    std::optional<OverlayHost::Id> m_overlayId;
    bool m_closed = false;
};

// Opens the photo confirmation centred in the window's overlay; null without an overlay.
SendImageDialog* sendImageDialog(SendFileConversation conversation, QString picturePath,
                                 std::function<void(const QString& description)> onSend);

} // namespace app
