#pragma once

#include "app/ui_kit/overlay_host.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>

namespace app {

class MyButton;
class RepositoryImpl;

// The wallet's maintenance gate. The server announces maintenance windows; the last state it sent is kept
// under "server_status", and the wallet entry points ask the server again while it says 1.
class MaintenanceGate final {
public:
    // The repository the gate asks: the registered one unless a test hands one in (null restores it).
    static void setRepository(const RepositoryImpl* repository);

    // The silent refresh of the main page's start: stores whatever maintenance_status a successful reply
    // carries. A refused or failed request leaves the preference as it was. The gate's repository unless
    // one is given.
    static QCoro::Task<> checkServiceApi(const RepositoryImpl* repository = nullptr);
    // Asks the server: maintenance on (1) shows the notice with its window, anything else runs onAvailable.
    // A refused reply or a failed request does neither and keeps "server_status".
    static QCoro::Task<> checkService(std::function<void()> onAvailable);
    // The callers' rule: "server_status" 1 asks the server first, anything else opens the function at once.
    static void openUnlessMaintenance(std::function<void()> open);
};

// The maintenance notice, centred, which a press beside it does not close. "known" runs onKnown and then
// closes the top-most overlay.
OverlayHost::Id showServiceStopAlert(std::function<void()> onKnown, const QString& timeText);

class ServiceStopAlert final : public QWidget {
    Q_OBJECT
public:
    ServiceStopAlert(std::function<void()> onKnown, const QString& timeText, int windowWidth,
                     QWidget* parent = nullptr);

    [[nodiscard]] MyButton* knownButton() const { return m_known; }
    [[nodiscard]] QString message() const { return m_message; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MyButton* m_known = nullptr;
    QString m_message;
};

} // namespace app
