#include "app/ui_kit/send_image_dialog.h"

#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_constants.h"
#include "app/ui_kit/ui_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace app {

namespace {

constexpr QRgb kDialogGrey = 0xFFF7F7F7;
constexpr int kPictureHeight = 120;

QFrame* hairline(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #1f000000;"));
    return line;
}

ThrottleButton* footerTextButton(const QString& text, std::function<void()> onTap, QWidget* parent)
{
    auto* label = makePlainLabel(text, uiFont(14, 500), Qt::black, Qt::AlignCenter);
    auto* button = new ThrottleButton(std::move(onTap), label, parent, std::chrono::milliseconds(300));
    button->setFixedHeight(44);
    return button;
}

} // namespace

ImageW::ImageW(const QString& path, QWidget* parent)
    : QWidget(parent)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    m_image = reader.read();
    setFixedHeight(kPictureHeight);
}

void ImageW::paintEvent(QPaintEvent*)
{
    if (m_image.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Cover: scaled to fill the box, the overflow cut evenly on both sides.
    const QSizeF box = size();
    const qreal scale = std::max(box.width() / m_image.width(), box.height() / m_image.height());
    const QSizeF shown(box.width() / scale, box.height() / scale);
    const QRectF source(QPointF((m_image.width() - shown.width()) / 2, (m_image.height() - shown.height()) / 2), shown);
    painter.drawImage(QRectF(rect()), m_image, source);
}

SendImageDialog::SendImageDialog(SendFileConversation conversation, QString picturePath,
                                 std::function<void(const QString&)> onSend, QWidget* parent)
    : QWidget(parent)
    , m_onSend(std::move(onSend))
{
    setMaximumWidth(kMaxWidth);
    setMinimumHeight(kMinHeight);
    setMaximumHeight(kMaxHeight);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 0);
    column->setSpacing(10);
    column->addWidget(makePlainLabel(receiverCaption(), uiFont(16, 700), Qt::black,
                                     Qt::AlignLeft | Qt::AlignVCenter, this));

    auto* receiver = new QHBoxLayout;
    receiver->setSpacing(8);
    ImageLoadOptions avatar;
    avatar.width = avatar.height = qRound(25.33);
    avatar.radius = 25.33;
    avatar.isGroup = conversation.isGroup;
    m_avatar = new ImageLoad(conversation.avatarPath, avatar, this);
    // The white rim around the avatar.
    auto* rim = new QFrame(this);
    rim->setFixedSize(m_avatar->width() + 2, m_avatar->height() + 2);
    rim->setStyleSheet(QStringLiteral("background: white; border-radius: %1px;").arg(rim->width() / 2));
    m_avatar->setParent(rim);
    m_avatar->move(1, 1);
    receiver->addWidget(rim);
    const TextStyle title = MTextStyle::titleStyle();
    auto* name = makePlainLabel(QString(), title.font, title.color.isValid() ? title.color : QColor(Qt::black), Qt::AlignLeft | Qt::AlignVCenter,
                                this);
    name->setObjectName(QStringLiteral("receiverName"));
    name->setMaximumWidth(200);
    name->setText(name->fontMetrics().elidedText(conversation.name, Qt::ElideRight, 200));
    receiver->addWidget(name);
    receiver->addStretch();
    column->addLayout(receiver);

    column->addWidget(hairline(this));
    m_picture = new ImageW(picturePath, this);
    column->addWidget(m_picture);
    column->addWidget(hairline(this));

    m_description = new QLineEdit(this);
    m_description->setFixedHeight(48);
    m_description->setFrame(false);
    m_description->setPlaceholderText(keyText("add_text_description"));
    QPalette palette = m_description->palette();
    palette.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 128));
    palette.setColor(QPalette::Base, Qt::transparent);
    m_description->setPalette(palette);
    m_description->setFont(uiFont(14));
    column->addWidget(m_description);
    column->addWidget(hairline(this));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    m_cancel = footerTextButton(keyText("cancel"), [this] { close(); }, this);
    m_send = footerTextButton(keyText("send"), [this] {
        // Closed first: the send may open the conversation's next step over it.
        const QString description = m_description->text();
        const auto handOver = m_onSend;
        close();
        if (handOver) {
            handOver(description);
        }
    }, this);
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_send, 1);
    column->addLayout(buttons);
}

void SendImageDialog::close()
{
    if (m_closed) {
        return;
    }
    m_closed = true;
    if (m_overlayId) {
        if (OverlayHost* host = OverlayHost::current()) {
            host->dismissId(*m_overlayId);
        }
    } else {
        hide();
    }
    Q_EMIT closed();
}

void SendImageDialog::overlayClosed()
{
    if (!m_closed) {
        m_closed = true;
        Q_EMIT closed();
    }
}

void SendImageDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kDialogGrey));
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

SendImageDialog* sendImageDialog(SendFileConversation conversation, QString picturePath,
                                 std::function<void(const QString&)> onSend)
{
    OverlayHost* host = OverlayHost::current();
    if (!host) {
        return nullptr;
    }
    auto* dialog = new SendImageDialog(std::move(conversation), std::move(picturePath), std::move(onSend));
    dialog->setFixedWidth(std::min(SendImageDialog::kMaxWidth, host->window()->width() - 40));
    dialog->adjustSize();
    dialog->setFixedHeight(std::clamp(dialog->sizeHint().height(), SendImageDialog::kMinHeight,
                                      SendImageDialog::kMaxHeight));
    OverlayOptions options;
    options.clickMaskDismiss = true; // a tap outside closes it without sending
    options.onDismiss = [dialog = QPointer<SendImageDialog>(dialog)] {
        if (dialog) {
            dialog->overlayClosed();
        }
    };
    dialog->m_overlayId = host->showOverlay(dialog, options);
    return dialog;
}

} // namespace app
