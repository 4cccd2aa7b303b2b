/*
 * Draws the frame shared by the lock pages and ties a loading box to a controller's page state.
 * The constructor stacks a fixed-height bar over a panel widget; paintEvent then paints both the
 * accent background and the panel's white shape, reading the geometry the layout gave the panel.
 * Content added to the panel's layout therefore needs no background of its own.
 */
#include "app/account/lock_page_parts.h"

#include "app/ui_kit/app_bars.h"
#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace app {

LockPageFrame::LockPageFrame(const QString& title, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    IMAppBarOptions options;
    auto* titleLabel = makePlainLabel(title, uiFont(16, 600), Qt::white, Qt::AlignCenter);
    titleLabel->setObjectName(QStringLiteral("lockPageTitle"));
    options.title = titleLabel;
    auto* bar = new IMAppBar(options, this);
    bar->setObjectName(QStringLiteral("lockPageAppBar"));
    bar->setFixedHeight(IMAppBar::kToolbarHeight);
    m_appBar = bar;
    column->addWidget(bar);
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("lockPagePanel"));
    m_panelLayout = new QVBoxLayout(m_panel);
    m_panelLayout->setContentsMargins(0, 24, 0, 0);
    m_panelLayout->setSpacing(0);
    // The stretch of 1 gives the panel whatever height the bar leaves.
    column->addWidget(m_panel, 1);
}

void LockPageFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor::fromRgba(kLockAccent));
    const QRectF panel = m_panel->geometry();
    QPainterPath path;
    const qreal radius = 16;
    // Runs clockwise from the bottom left. With left 0 and top 50, the left edge stops at y 66 and
    // the curve, its control point at (0, 50), ends at (16, 50). The lower corners stay square.
    path.moveTo(panel.left(), panel.bottom() + 1);
    path.lineTo(panel.left(), panel.top() + radius);
    path.quadTo(panel.left(), panel.top(), panel.left() + radius, panel.top());
    path.lineTo(panel.right() + 1 - radius, panel.top());
    path.quadTo(panel.right() + 1, panel.top(), panel.right() + 1, panel.top() + radius);
    path.lineTo(panel.right() + 1, panel.bottom() + 1);
    path.closeSubpath();
    painter.fillPath(path, Qt::white);
}

QLabel* lockPicture(const QString& asset, QSize size, QWidget* parent)
{
    auto* picture = new QLabel(parent);
    picture->setObjectName(asset);
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(uiAssetPixmap(asset, size));
    picture->setFixedHeight(size.height());
    return picture;
}

void followLoading(QWidget* page, const BaseController& controller)
{
    // Shared by the listener and the box's callback, both of which outlive this call; 0 means no
    // box is open.
    auto shown = std::make_shared<std::uint64_t>(0);
    controller.pageState().listen(page, [shown](const PageState& state) {
        if (state == PageState::LOADING) {
            // A repeated LOADING must not stack a second box.
            if (*shown == 0) {
                *shown = showLoadingBox(QString(), std::nullopt, [shown] { *shown = 0; });
            }
            return;
        }
        if (*shown != 0) {
            // Cleared before the dismissal, so code set off by it already sees no open box.
            const std::uint64_t id = *shown;
            *shown = 0;
            if (OverlayHost* host = OverlayHost::current()) {
                host->dismissId(id);
            }
        }
    });
}

} // namespace app
