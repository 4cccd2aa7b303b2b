#pragma once

#include "app/service/records/contact_records.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace app {

class ImageLoad;
class ThrottleButton;

// One candidate of the desktop group-member picker: check box, round avatar, display name and the
// deleted-account mark. Someone already in the group shows a ticked box; a tap on the box reports the
// inverse of the selected flag all the same, and a tap elsewhere on the row is the row's own.
class CommonFriendItemPC final : public QWidget {
    Q_OBJECT
public:
    CommonFriendItemPC(const FriendList& contact, bool selected, bool alreadyMember,
                       std::function<void(bool selected)> onSelect, std::function<void()> onTap,
                       QWidget* parent = nullptr);

    [[nodiscard]] bool showsTicked() const { return m_ticked; }
    [[nodiscard]] ThrottleButton* checkBox() const { return m_checkBox; }
    [[nodiscard]] QLabel* nameLabel() const { return m_name; }
    [[nodiscard]] QLabel* cancelledMark() const { return m_cancelled; }
    [[nodiscard]] ImageLoad* avatar() const { return m_avatar; }

private:
    bool m_ticked = false;
    ThrottleButton* m_checkBox = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_cancelled = nullptr;
    ImageLoad* m_avatar = nullptr;
};

// The header card of detail pages: the avatar and, beside it, the remark (else the nickname) as title,
// the nickname again when a remark is shown, and the IM id.
class NewCommonInfo final : public QWidget {
    Q_OBJECT
public:
    NewCommonInfo(const QString& avatar, const QString& nickname, const std::optional<QString>& imId,
                  int avatarWidth, int avatarHeight, const std::optional<QString>& remark = std::nullopt,
                  QWidget* parent = nullptr);

    [[nodiscard]] QLabel* title() const { return m_title; }
    // Null when no remark is shown.
    [[nodiscard]] QLabel* nicknameLine() const { return m_nickname; }
    [[nodiscard]] QLabel* imLine() const { return m_im; }
    // Another text in place of the IM line (a service number shows its own label).
    void setImText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title = nullptr;
    QLabel* m_nickname = nullptr;
    QLabel* m_im = nullptr;
};

// The confirmation before a contact card is sent: the receiving conversation's avatar and name, a preview
// of the card, and the cancel and send buttons, each calling its handler (closing the dialog is the
// caller's).
class ZavezozorSendCardWidget final : public QWidget {
    Q_OBJECT
public:
    ZavezozorSendCardWidget(const QString& avatar, const QString& title, std::function<void()> onSend,
                            std::function<void()> onCancel, const FriendList& contact, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* sendButton() const { return m_send; }
    [[nodiscard]] QWidget* cancelButton() const { return m_cancel; }
    [[nodiscard]] QLabel* recipientName() const { return m_recipient; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_send = nullptr;
    QWidget* m_cancel = nullptr;
    QLabel* m_recipient = nullptr;
};

} // namespace app
