#include "app/ui_kit/network_bars.h"

#include "app/core/translation_service.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/line_dialog.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"
#include "framework/navigator.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace app {

namespace {

QPointer<PcLiveFeed>& installedLiveFeed()
{
    static QPointer<PcLiveFeed> feed;
    return feed;
}

} // namespace

PubnubNetStatusWidget::PubnubNetStatusWidget(ConnectionFeed* feed, QWidget* parent)
    : QWidget(parent)
    , m_feed(feed ? feed : defaultConnectionFeed())
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_row = new QWidget(this);
    auto* row = new QHBoxLayout(m_row);
    row->setContentsMargins(qRound(26.67), 0, 0, 0);
    row->setSpacing(0);
    const int pictureSide = qRound(37.33);
    row->addWidget(new AssetPicture(QStringLiteral("br_net_warning"), QSizeF(pictureSide, pictureSide)));
    row->addSpacing(1);
    QColor ink(Qt::black);
    ink.setAlphaF(0.7);
    row->addWidget(makePlainLabel(text("network_unavailable"), uiFont(16), ink, Qt::AlignLeft | Qt::AlignVCenter));
    row->addSpacing(4);
    QFont linkFont = uiFont(16);
    linkFont.setUnderline(true);
    auto* link = makePlainLabel(text("network_route"), linkFont, QColor(0xFF6715FF), Qt::AlignCenter);
    m_routeLink = new ThrottleButton([] { showPubnubNetLineDialog(); }, link);
    m_routeLink->setObjectName(QStringLiteral("netRouteLink"));
    row->addWidget(m_routeLink);
    row->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_row);
    if (m_feed) {
        connect(m_feed, &ConnectionFeed::changed, this, &PubnubNetStatusWidget::statusChanged);
    }
    statusChanged();
}

void PubnubNetStatusWidget::statusChanged()
{
    m_shown = m_feed && !m_feed->isConnected();
    m_row->setVisible(m_shown);
    setFixedHeight(m_shown ? kHeight : 0);
    update();
}

void PubnubNetStatusWidget::paintEvent(QPaintEvent*)
{
    if (!m_shown) {
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xFFFDDBE6));
}

SettablePcLiveFeed::SettablePcLiveFeed(bool live, QObject* parent)
    : PcLiveFeed(parent)
    , m_live(live)
{
}

void SettablePcLiveFeed::setLive(bool live)
{
    if (live == m_live) {
        return;
    }
    m_live = live;
    emit changed();
}

PcLiveFeed* defaultPcLiveFeed()
{
    if (!installedLiveFeed()) {
        static SettablePcLiveFeed notLive(false);
        return &notLive;
    }
    return installedLiveFeed();
}

void setDefaultPcLiveFeed(PcLiveFeed* feed) { installedLiveFeed() = feed; }

namespace {

// The strip's rounded light card.
class RoundedStrip final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(shape, QColor(0xFFF7F7FC));
    }
};

} // namespace

QVariantMap PCOnlineWidget::routeArguments()
{
    return {{QStringLiteral("channel"), QString()}, {QStringLiteral("uuid"), QString()},
            {QStringLiteral("status"), false}};
}

PCOnlineWidget::PCOnlineWidget(PcLiveFeed* feed, QWidget* parent)
    : QWidget(parent)
    , m_feed(feed ? feed : defaultPcLiveFeed())
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* card = new RoundedStrip;
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(24, 0, 10, 0);
    row->setSpacing(0);
    row->addWidget(new AssetPicture(QStringLiteral("ic_pc_connect"), QSizeF(24, 24)));
    row->addSpacing(5 + 4);
    row->addWidget(makePlainLabel(text("PC_is_logged_in"), uiFont(qRound(14 / 1.5), 600), Qt::black,
                                  Qt::AlignLeft | Qt::AlignVCenter));
    row->addStretch(1);
    row->addWidget(new AssetPicture(QStringLiteral("ic_connected"), QSizeF(10, 10)));

    // The tap is handled after the current event, so the page opens outside the click's own handling.
    m_strip = new ThrottleButton([] {
        QTimer::singleShot(0, [] {
            auto* navigator = framework::Navigator::instance();
            const QString route = QString::fromLatin1(kRoute);
            if (navigator && navigator->findPage(route)) {
                navigator->open(route, routeArguments());
            }
        });
    }, card);
    m_strip->setObjectName(QStringLiteral("pcOnlineStrip"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 0, 20, 0);
    layout->addWidget(m_strip);
    if (m_feed) {
        connect(m_feed, &PcLiveFeed::changed, this, &PCOnlineWidget::liveChanged);
    }
    liveChanged();
}

void PCOnlineWidget::liveChanged()
{
    m_shown = m_feed && m_feed->isLive();
    m_strip->setVisible(m_shown);
    setFixedHeight(m_shown ? kHeight : 0);
}

} // namespace app
