/*
 * Turns a connected or offline flag into a banner that slides open and shut. A feed emits
 * changed() when its flag flips; statusChanged() then either opens the banner or starts the hold
 * after which it closes. Every animation step goes to relayout(), which derives the height and the
 * visible row from the controller value, and paintEvent fills the frame behind them. The feeds
 * store the new flag before emitting, because the banner reads isConnected() back inside the
 * signal.
 */
#include "app/ui_kit/connection_banner.h"

#include "app/service/http/check_net_work.h"
#include "app/ui_kit/line_dialog.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "framework/translations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace app {

SettableConnectionFeed::SettableConnectionFeed(bool connected, QObject* parent)
    : ConnectionFeed(parent)
    , m_connected(connected)
{
}

void SettableConnectionFeed::setConnected(bool connected)
{
    // An unchanged value stays silent; a repeated true would otherwise restart the banner's hold
    // time.
    if (connected == m_connected) {
        return;
    }
    m_connected = connected;
    emit changed();
}

namespace {

// A QPointer, so a feed destroyed elsewhere reads as null here and defaultConnectionFeed() falls
// back to its own.
QPointer<ConnectionFeed>& installedFeed()
{
    static QPointer<ConnectionFeed> feed;
    return feed;
}

// A check mark drawn in white.
class CheckMark final : public QWidget {
public:
    explicit CheckMark(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(20, 20);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The points lie inside the fixed 20 by 20 box with room for half the pen width: the right
        // end reaches 16 + 1.25 = 17.25.
        painter.drawPolyline(QPolygonF({QPointF(4, 10), QPointF(8.5, 14.5), QPointF(16, 5.5)}));
    }
};

} // namespace

ConnectionFeed* defaultConnectionFeed()
{
    if (!installedFeed()) {
        static SettableConnectionFeed alwaysConnected(true);
        return &alwaysConnected;
    }
    return installedFeed();
}

// Does not take ownership. Banners already built keep the feed they picked in their constructor.
void setDefaultConnectionFeed(ConnectionFeed* feed) { installedFeed() = feed; }

NetworkStatusFeed::NetworkStatusFeed(framework::Rx<NetworkStatus>& status, QObject* parent)
    : ConnectionFeed(parent)
    , m_connected(status.value() == NetworkStatus::connected)
{
    // Several states fold into one flag, so a move between two states other than connected emits
    // nothing.
    status.listen(this, [this](const NetworkStatus& now) {
        const bool connected = now == NetworkStatus::connected;
        if (connected != m_connected) {
            m_connected = connected;
            emit changed();
        }
    });
}

ConnectionFeed* networkStatusFeed()
{
    static NetworkStatusFeed feed(CheckNetWork::instance().status);
    return &feed;
}

PubnubNetStatusAniView::PubnubNetStatusAniView(ConnectionFeed* feed, QWidget* parent)
    : QWidget(parent)
    , m_feed(feed ? feed : defaultConnectionFeed())
    , m_animation(new UiAnimationController(500, this))
{
    // Offline row: picture, the message and the link to the line dialog.
    m_offlineRow = new QWidget(this);
    auto* offline = new QHBoxLayout(m_offlineRow);
    offline->setContentsMargins(10, 0, qRound(26.67), 0);
    offline->setSpacing(10);
    auto* picture = new QLabel(m_offlineRow);
    picture->setFixedSize(35, 35);
    picture->setPixmap(uiAssetPixmap(QStringLiteral("noti_network"), QSize(35, 35)));
    offline->addWidget(picture);
    auto* message = makePlainLabel(framework::translate(QStringLiteral("network_unavailable")), uiFont(16, 500),
                                   Qt::white, Qt::AlignLeft | Qt::AlignVCenter, m_offlineRow);
    message->setMinimumWidth(0);
    offline->addWidget(message, 1);
    QFont linkFont = uiFont(16);
    linkFont.setUnderline(true);
    auto* link = makePlainLabel(framework::translate(QStringLiteral("network_route")), linkFont, Qt::white,
                                Qt::AlignCenter);
    m_routeLink = new ThrottleButton([] { showPubnubNetLineDialog(); }, link, m_offlineRow);
    offline->addWidget(m_routeLink);

    // Back-online row: the success tip, free space, a check mark.
    m_onlineRow = new QWidget(this);
    auto* online = new QHBoxLayout(m_onlineRow);
    online->setContentsMargins(10, 0, 10, 0);
    // The label starts empty and is filled by statusChanged(), which finds it as the row's QLabel.
    // CheckMark is a plain QWidget and does not match; a second QLabel in this row would make that
    // lookup ambiguous.
    online->addWidget(makePlainLabel(QString(), uiFont(14, 500), Qt::white, Qt::AlignLeft | Qt::AlignVCenter,
                                     m_onlineRow),
                      1);
    online->addWidget(new CheckMark(m_onlineRow));

    connect(m_animation, &UiAnimationController::valueChanged, this, [this] { relayout(); });
    if (m_feed) {
        connect(m_feed, &ConnectionFeed::changed, this, &PubnubNetStatusAniView::statusChanged);
    }
    m_connected = !m_feed || m_feed->isConnected();
    // Run once by hand, since the feed signals only later changes: a page built offline starts
    // opening at once. Built online, the tip is still empty, so frameColor() gives no colour.
    statusChanged();
}

PubnubNetStatusAniView::~PubnubNetStatusAniView()
{
    // The pending callback captures this, so it must not outlive the view.
    if (m_hold) {
        uiTimers().cancel(m_hold);
    }
}

QSize PubnubNetStatusAniView::sizeHint() const { return {400, qRound(kHeight * controllerValue())}; }

std::optional<QColor> PubnubNetStatusAniView::frameColor() const
{
    if (m_successTip.isEmpty() || controllerValue() == 0) {
        return std::nullopt;
    }
    return m_connected ? QColor(0xFF03AA64) : QColor(0xFF6715FF);
}

void PubnubNetStatusAniView::statusChanged()
{
    m_connected = !m_feed || m_feed->isConnected();
    // Any new state drops a pending close. If the connection is lost again within the 350 ms, the
    // banner stays open instead of closing while offline.
    if (m_hold) {
        uiTimers().cancel(m_hold);
        m_hold = 0;
    }
    if (!m_connected) {
        // Taken anew at every offline draw, so a language changed meanwhile shows in the confirmation.
        m_successTip = framework::translate(QStringLiteral("connection_successful"));
        if (auto* tip = m_onlineRow->findChild<QLabel*>()) {
            tip->setText(m_successTip);
        }
        // From wherever the value stands: a closing run turns into an opening one from its current height.
        m_animation->forward();
    } else {
        m_hold = uiTimers().start(kHoldMs, [this] {
            // The timer has fired, so its id is cleared; otherwise a later cancel would use a
            // spent id.
            m_hold = 0;
            m_animation->reverse();
        }, this);
    }
    // The state can change while the height does not, so the rows and colour are swapped now and
    // not at the next animation step.
    relayout();
}

// Height follows the controller value: 0.5 gives 24 of 48. The rows share one place, 10 in from
// each side, so a width of 400 leaves them 380; below a width of 20 they get 0. At height 0
// neither row is visible.
void PubnubNetStatusAniView::relayout()
{
    const int h = qRound(kHeight * controllerValue());
    setFixedHeight(h);
    const QRect frame(10, qRound(offset()) + kHeight - h, std::max(0, width() - 20), h);
    m_offlineRow->setVisible(!m_connected && h > 0);
    m_onlineRow->setVisible(m_connected && h > 0);
    m_offlineRow->setGeometry(QRect(frame.left(), 0, frame.width(), h));
    m_onlineRow->setGeometry(QRect(frame.left(), 0, frame.width(), h));
    update();
}

// Refits the rows to a new width. The height set in relayout() can bring another resize event, but
// that pass sets the same height and so ends there.
void PubnubNetStatusAniView::resizeEvent(QResizeEvent*) { relayout(); }

void PubnubNetStatusAniView::paintEvent(QPaintEvent*)
{
    const std::optional<QColor> color = frameColor();
    if (!color) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Uses the same inset of 10 as the rows in relayout(); change both together.
    shape.addRoundedRect(QRectF(10, 0, width() - 20, height()), 8, 8);
    painter.fillPath(shape, *color);
}

} // namespace app
