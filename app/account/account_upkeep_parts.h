#pragma once

#include "app/service/http/app_exception.h"
#include "app/ui_kit/overlay_host.h"

#include <QCoroTask>
#include <QColor>
#include <QObject>
#include <QSizeF>
#include <QString>

#include <functional>

namespace app {

// What the account pages ask of the conversation store. The shell installs it; a step still without one
// is skipped and says so once in the application log. Tests install their own.
struct AccountUpkeepSteps {
    // Signs out locally (clears the signed-in state and opens "/scanlogin").
    std::function<QCoro::Task<>()> localSignOut;
};

[[nodiscard]] const AccountUpkeepSteps& accountUpkeepSteps();
void installAccountUpkeepSteps(AccountUpkeepSteps steps);

// A periodic one-second tick on the UI kit's timers (tests move them by hand). The first tick comes one
// second after start; stop() ends it; a ticker that goes away stops.
class SecondTicker final : public QObject {
    Q_OBJECT
public:
    explicit SecondTicker(std::function<void()> onTick, QObject* parent = nullptr);
    ~SecondTicker() override;
    void start();
    void stop();
    [[nodiscard]] bool isRunning() const { return m_timer != 0; }

private:
    void arm();

    std::function<void()> m_onTick;
    quint64 m_timer = 0;
};

// Whether the text passes as an e-mail address on the account pages: it holds an "@" and ends in ".com".
[[nodiscard]] bool isComEmailAddress(const QString& email);

// The text an account page shows for a failed request: a service failure's message, a transport failure's
// message (none when it has none), "error" translated for anything else.
[[nodiscard]] QString upkeepFailureText(const BaseException& failure);
// Shows that text in the centred toast (nothing when it is empty).
void showUpkeepFailure(const BaseException& failure);

// Shows the content (a language chooser) centred in a rounded box of the given size and fill: as an overlay
// that a tap outside closes, or as the large dialog.
OverlayHost::Id showChooserBox(QWidget* content, QSizeF box, QColor fill, bool largeDialog = false);

} // namespace app
