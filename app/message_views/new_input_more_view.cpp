/*
 * Fills the grid of tool buttons from the controller's burn mode, the user's switches and the
 * conversation. addItem chooses the item list and layItemsOut turns that list into cells; they run
 * in this order at construction and again when isBurning changes, because the cells are made from
 * m_items and do not follow it by themselves. The items handed to the constructor are replaced
 * before the first layout. A resize keeps the cells and only changes how wide they may grow.
 */
#include "app/message_views/new_input_more_view.h"

#include "app/conversation/chat_message_actions.h"
#include "app/conversation/chat_new_controller.h"
#include "app/service/user_data.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/maintenance_gate.h"
#include "app/ui_kit/ui_text.h"

#include <QGridLayout>

#include <algorithm>

namespace app {

namespace {

const QString kIconCell = QStringLiteral("png");
const QString kPictureCell = QStringLiteral("webp");

bool videoAllowed() {
    return UserData::instance().openVideo() == QLatin1String("2");
}

NewInputMoreItemConfig iconItem(std::function<void()> onTap, const char* icon, const char* captionKey,
                                std::optional<QColor> color) {
    return {std::move(onTap), QString::fromLatin1(icon), keyText(captionKey), kIconCell, color};
}

} // namespace

bool moneyItemsAllowed(const MessageBody* conversation) {
    // A null conversation gets no money cells, so callers may pass the raw pointer without testing
    // it first.
    if (!conversation || conversation->isGroupConversation() || conversation->isServiceConversation() ||
        conversation->isNotFriend) {
        return false;
    }
    const UserData& user = UserData::instance();
    return user.openWallet() == QLatin1String("2") && QString::number(user.userType()) == QLatin1String("2");
}

NewInputMoreView::NewInputMoreView(MessageBodyPtr conversation, ChatNewController& controller,
                                   std::vector<NewInputMoreItemConfig> items, QWidget* parent)
    : QWidget(parent)
    , m_conversation(std::move(conversation))
    , m_controller(&controller)
    , m_items(std::move(items)) {
    setObjectName(QStringLiteral("newInputMoreView"));
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(kSideSpace / 2, 15, kSideSpace / 2, 15);
    m_grid->setHorizontalSpacing(0);
    m_grid->setVerticalSpacing(kRowSpacing);
    for (int column = 0; column < kColumns; ++column) {
        m_grid->setColumnStretch(column, 1);
    }
    build();
}

void NewInputMoreView::build() {
    addItem();
    layItemsOut();
    framework::ever(m_controller->isBurning, this, [this](bool) {
        addItem();
        layItemsOut();
    });
}

// burnItems and normalItems dereference the controller untested, so the check here has to come
// before either call. Once the controller is gone the list becomes empty.
void NewInputMoreView::addItem() {
    if (!m_controller) {
        m_items.clear();
        return;
    }
    m_items = m_controller->isBurning.value() ? burnItems() : normalItems();
}

// The conversation plays no part in burn mode: card, money and screen capture are left out
// whatever its kind. Items without a colour get a transparent square in layItemsOut.
std::vector<NewInputMoreItemConfig> NewInputMoreView::burnItems() const {
    ChatNewController& controller = *m_controller;
    std::vector<NewInputMoreItemConfig> items = {
        iconItem(ChatMessageActions::onTapPhoto(controller), "ic_camera", "chat_photo", QColor(kPhotoColor)),
        iconItem(ChatMessageActions::onTapPicture(controller), "chat_more_icon_burn_pic", "chat_picture",
                 std::nullopt),
        iconItem(ChatMessageActions::onTapFile(controller), "chat_more_icon_burn_file", "file", std::nullopt),
    };
    if (videoAllowed()) {
        items.push_back(iconItem(ChatMessageActions::onTapVideo(controller), "ic_video", "chat_video",
                                 QColor(kVideoColor)));
    }
    return items;
}

// The order of the pushes is the order in the grid. With every condition met there are seven
// items, four in the first row and three in the second; with none met only picture, file and
// screen capture remain.
std::vector<NewInputMoreItemConfig> NewInputMoreView::normalItems() const {
    ChatNewController& controller = *m_controller;
    std::vector<NewInputMoreItemConfig> items = {
        iconItem(ChatMessageActions::onTapPicture(controller), "ic_gallery_", "chat_picture",
                 QColor(kPictureColor)),
    };
    if (videoAllowed()) {
        items.push_back(iconItem(ChatMessageActions::onTapVideo(controller), "ic_video", "chat_video",
                                 QColor(kVideoColor)));
    }
    // A group whose isNotFriend is false still gets the card, while moneyItemsAllowed refuses
    // groups.
    if (m_conversation && !m_conversation->isNotFriend) {
        items.push_back(iconItem(ChatMessageActions::onTapBusinessCard(controller), "ic_contact",
                                 "business_card", QColor(kCardColor)));
    }
    items.push_back(
        iconItem(ChatMessageActions::onTapFile(controller), "ic_document", "file", QColor(kFileColor)));
    if (moneyItemsAllowed(m_conversation.get())) {
        items.push_back(iconItem(moneyTap(true), "ic_collect", "receive", QColor(kReceiveColor)));
        items.push_back(iconItem(moneyTap(false), "ic_transfer", "transfer", QColor(kTransferColor)));
    }
    items.push_back({ChatMessageActions::onTapScreenCapture(controller), QStringLiteral("img_clip"),
                     keyText("screen_capture"), std::nullopt, std::nullopt});
    return items;
}

// The controller is held weakly and tested only when the page is about to open, because the tap
// and the maintenance check come later than the making of the cell. The view itself is not
// captured.
std::function<void()> NewInputMoreView::moneyTap(bool request) const {
    QPointer<ChatNewController> controller = m_controller;
    return [controller, request] {
        MaintenanceGate::openUnlessMaintenance([controller, request] {
            if (!controller) {
                return;
            }
            if (request) {
                ChatMessageActions::jumpToReceive(*controller);
            } else {
                ChatMessageActions::jumpToTransfer(*controller);
            }
        });
    };
}

void NewInputMoreView::layItemsOut() {
    clearLayout(m_grid);
    m_cells.clear();
    // QGridLayout never drops rows it once had, so the stretch row of an earlier, shorter list
    // would otherwise keep its stretch between the new cells.
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        m_grid->setRowStretch(row, 0);
    }
    for (std::size_t index = 0; index < m_items.size(); ++index) {
        const NewInputMoreItemConfig& item = m_items[index];
        auto* cell =
            new CommonAssetsImageText(item.onTap, item.icon, item.color.value_or(QColor(Qt::transparent)),
                                      item.caption, kBoxSize, item.kind.value_or(kPictureCell), this);
        cell->setObjectName(item.icon);
        const int position = static_cast<int>(index);
        m_grid->addWidget(cell, position / kColumns, position % kColumns, Qt::AlignTop | Qt::AlignHCenter);
        m_cells.append(cell);
    }
    limitCellWidths();
    // The rows keep their height; what is left of the panel stays below them.
    m_grid->setRowStretch(static_cast<int>((m_items.size() + kColumns - 1) / kColumns), 1);
}

void NewInputMoreView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    limitCellWidths();
}

// A panel 380 wide allows (380 - 20) / 4 = 90 per cell. Below a width of 20 the result would be
// negative, hence the floor of 0. It runs after each layout too, since new cells start without a
// limit.
void NewInputMoreView::limitCellWidths() {
    const int widest = std::max(0, (width() - kSideSpace) / kColumns);
    for (CommonAssetsImageText* cell : m_cells) {
        cell->setMaximumWidth(widest);
    }
}

} // namespace app
