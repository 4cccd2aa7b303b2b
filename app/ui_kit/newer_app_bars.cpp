#include "app/ui_kit/newer_app_bars.h"

#include "app/ui_kit/app_bars.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

namespace {
std::function<void()>& walletPaneReset()
{
    static std::function<void()> reset;
    return reset;
}
} // namespace

BrAppbar::BrAppbar(const QString& title, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("brAppbar"));
    setFixedHeight(kHeight);
    m_title = makePlainLabel(title, uiFont(11.33, 500), Qt::black, Qt::AlignCenter, this);
    m_title->setObjectName(QStringLiteral("brAppbarTitle"));
    m_back = new ThrottleButton([] { navigateBack(); }, new BackArrowIcon(QSizeF(18.67, 18.67), Qt::black, 22),
                                this, kThrottleInterval, HitBehavior::Opaque);
    m_back->setObjectName(QStringLiteral("brAppbarBack"));
}

void BrAppbar::resizeEvent(QResizeEvent*)
{
    m_back->setGeometry(0, 0, 56, height());
    m_title->setGeometry(56, 0, std::max(0, width() - 112), height());
}

BrCustomAppbar::BrCustomAppbar(QWidget* row, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("brCustomAppbar"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (row) {
        layout->addWidget(row);
    }
}

QSize BrCustomAppbar::sizeHint() const { return QSize(QWIDGETSIZE_MAX, kHeight); }

void setWalletPaneReset(std::function<void()> reset) { walletPaneReset() = std::move(reset); }

void resetWalletPane()
{
    if (walletPaneReset()) {
        walletPaneReset()();
    }
}

WalletAppbarPc::WalletAppbarPc(const QString& title, QWidget* leading, std::function<void()> onBack, bool dark,
                               QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("walletAppbarPc"));
    setFixedHeight(kBarHeight + 1);
    m_divider = dark ? QColor(255, 255, 255, qRound(255 * 0.07)) : QColor(0x18, 0x1E, 0x23, qRound(255 * 0.10));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20 + 42, 0, 20 + 42, 1);
    row->setSpacing(0);
    if (leading) {
        row->addWidget(leading);
    } else {
        auto action = onBack ? std::move(onBack) : std::function<void()>(resetWalletPane);
        auto* back = new ThrottleButton(std::move(action), new BackArrowIcon(QSizeF(25, 25), QColor(0xFF312B3E)),
                                        this);
        back->setObjectName(QStringLiteral("walletAppbarBack"));
        back->setFixedSize(25, 25);
        m_back = back;
        row->addWidget(back);
    }
    row->addSpacing(10);
    QColor titleColour(0xFF312B3E);
    titleColour.setAlphaF(0.8);
    m_title = makePlainLabel(title, uiFont(20, 700), titleColour, Qt::AlignLeft | Qt::AlignVCenter, this);
    m_title->setObjectName(QStringLiteral("walletAppbarTitle"));
    row->addWidget(m_title);
    row->addStretch(1);
}

void WalletAppbarPc::centreTitle()
{
    auto* row = static_cast<QHBoxLayout*>(layout());
    const int title = row->indexOf(m_title);
    row->setStretch(title, 1);
    row->setStretch(title + 1, 0);
    // As much room after the title as the leading control and its gap take before it.
    const QWidget* leading = row->itemAt(0)->widget();
    row->addSpacing((leading && leading->minimumWidth() > 0 ? leading->minimumWidth() : 25) + 10);
    m_title->setAlignment(Qt::AlignCenter);
}

void WalletAppbarPc::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), kBarHeight), palette().color(QPalette::Window));
    painter.fillRect(QRect(0, kBarHeight, width(), 1), m_divider);
}

} // namespace app
