#pragma once

#include "app/messaging/message_body.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QGridLayout;

namespace app {

class ChatNewController;
class CommonAssetsImageText;

// One cell of the tools panel.
struct NewInputMoreItemConfig {
    std::function<void()> onTap;
    // An asset name without folder or extension.
    QString icon;
    // Translated; a picture cell shows none.
    QString caption;
    // "png": the coloured square with the icon and the caption; absent: the picture alone ("webp").
    std::optional<QString> kind;
    // The square's colour; absent: none.
    std::optional<QColor> color;
};

// Whether the money cells (request, transfer) belong in a conversation: a one-to-one chat with a friend,
// no service account, and a user whose wallet is open ("open_wallet" "2", "user_type" 2).
[[nodiscard]] bool moneyItemsAllowed(const MessageBody* conversation);

// The tools panel under the newer conversation page's input bar: a four-column grid of large buttons for a
// photo, a picture, a video, a card, a file, money and a screen capture. What it offers follows the burn
// mode of the conversation, the user's switches from the login and the kind of conversation; it is built
// again whenever the burn mode changes, so changed switches show from then on.
class NewInputMoreView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 4;
    // Left and right together: each cell is at most (width - kSideSpace) / kColumns wide.
    static constexpr int kSideSpace = 20;
    static constexpr qreal kBoxSize = 62;
    static constexpr int kRowSpacing = 14;

    static constexpr QRgb kPhotoColor = 0xFF6715FF;
    static constexpr QRgb kVideoColor = 0xFFFF7F23;
    static constexpr QRgb kPictureColor = 0xFF03AA64;
    static constexpr QRgb kCardColor = 0xFFBA00BE;
    static constexpr QRgb kFileColor = 0xFF06ADB8;
    static constexpr QRgb kReceiveColor = 0xFF03AA64;
    static constexpr QRgb kTransferColor = 0xFFF9003C;

    // The creator passes an empty list; the panel fills it for the current mode.
    NewInputMoreView(MessageBodyPtr conversation, ChatNewController& controller,
                     std::vector<NewInputMoreItemConfig> items, QWidget* parent = nullptr);

    [[nodiscard]] const std::vector<NewInputMoreItemConfig>& items() const { return m_items; }
    // The grid's cells in item order.
    [[nodiscard]] const QList<CommonAssetsImageText*>& cells() const { return m_cells; }
    [[nodiscard]] const MessageBodyPtr& conversation() const { return m_conversation; }

    // Replaces the items by those of the current mode.
    void addItem();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void limitCellWidths();
    void layItemsOut();
    [[nodiscard]] std::vector<NewInputMoreItemConfig> burnItems() const;
    [[nodiscard]] std::vector<NewInputMoreItemConfig> normalItems() const;
    // The request (type 2) or transfer (type 1) page, after the maintenance check while the service was last
    // seen under maintenance.
    [[nodiscard]] std::function<void()> moneyTap(bool request) const;

    MessageBodyPtr m_conversation;
    QPointer<ChatNewController> m_controller;
    std::vector<NewInputMoreItemConfig> m_items;
    QList<CommonAssetsImageText*> m_cells;
    QGridLayout* m_grid = nullptr;
};

} // namespace app
