/*
 * Supplies the account pages with replaceable sign-out steps, a one-second ticker, failure texts
 * and a chooser dialog. The steps live in one shared object that the installer overwrites and the
 * accessor reads.
 */
#include "app/account/account_upkeep_parts.h"

#include "app/ui_kit/alert_dialogs.h"
#include "app/ui_kit/toasts.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/translations.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>


namespace app {

namespace {

// A local static is built on first use, so it is ready whatever the initialisation order of other
// units.
AccountUpkeepSteps& installed()
{
    static AccountUpkeepSteps steps;
    return steps;
}

// The rounded box of a chooser dialog.
class ChooserBox final : public QWidget {
public:
    explicit ChooserBox(QColor fill)
        : m_fill(fill)
    {
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(rect(), 24, 24);
        painter.fillPath(path, m_fill);
    }

private:
    QColor m_fill;
};

} // namespace

const AccountUpkeepSteps& accountUpkeepSteps() { return installed(); }

// Replaces the whole set. References handed out earlier by accountUpkeepSteps() see the new steps,
// since the object stays the same.
void installAccountUpkeepSteps(AccountUpkeepSteps steps) { installed() = std::move(steps); }

bool isComEmailAddress(const QString& email)
{
    return !email.isEmpty() && email.endsWith(QLatin1String(".com")) && email.contains(QLatin1Char('@'));
}

SecondTicker::SecondTicker(std::function<void()> onTick, QObject* parent)
    : QObject(parent)
    , m_onTick(std::move(onTick))
{
}

SecondTicker::~SecondTicker() { stop(); }

void SecondTicker::start()
{
    // A restart drops the running timer, so there is one timer at most and the next tick is a full
    // second away.
    stop();
    arm();
}

void SecondTicker::stop()
{
    if (m_timer) {
        uiTimers().cancel(m_timer);
        m_timer = 0;
    }
}

void SecondTicker::arm()
{
    m_timer = uiTimers().start(1000, [this] {
        m_timer = 0;
        // Each timer fires once, so the next is armed here, before the callback. A callback that
        // calls stop() then cancels that new timer; arming afterwards would undo the stop.
        arm();
        if (m_onTick) {
            m_onTick();
        }
    }, this);
}

QString upkeepFailureText(const BaseException& failure)
{
    // Status -1 is what the shared routine makes of a failure of no known kind (a malformed id, say).
    if (const auto* service = dynamic_cast<const AppException*>(&failure)) {
        return service->status() == -1 ? framework::translate(QStringLiteral("error")) : failure.message();
    }
    if (dynamic_cast<const IdFormatException*>(&failure)) {
        return framework::translate(QStringLiteral("error"));
    }
    return failure.message();
}

void showUpkeepFailure(const BaseException& failure)
{
    if (const QString text = upkeepFailureText(failure); !text.isEmpty()) {
        showToastTextCenter(text);
    }
}

OverlayHost::Id showChooserBox(QWidget* content, QSizeF size, QColor fill, bool largeDialog)
{
    OverlayHost* host = OverlayHost::current();
    if (!host) {
        // Ownership of the content passes in with the call, so it is deleted when there is no host
        // to show it. The caller must not use it after a result of 0.
        delete content;
        return 0;
    }
    auto* box = new ChooserBox(fill);
    box->setObjectName(QStringLiteral("languageDialog"));
    box->setFixedSize(size.toSize());
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(content);
    if (largeDialog) {
        return showPCLargeDialog(box, true);
    }
    OverlayOptions options;
    options.clickMaskDismiss = true;
    return host->showOverlay(box, std::move(options));
}

} // namespace app
