#include "app/account/email_code_count_down.h"

#include "framework/translations.h"

namespace app {

namespace {
QString countLabel(int count) { return QString::number(count) + QStringLiteral(" (S)"); }
} // namespace

EmailCodeCountDown::EmailCodeCountDown()
    : sendLabel(framework::translate(QStringLiteral("register_send")))
    , m_ticker([this] { tick(); })
{
}

void EmailCodeCountDown::start()
{
    count.setValue(kIdleCount - 1);
    sendLabel.setValue(countLabel(count.value()));
    m_ticker.start();
}

void EmailCodeCountDown::tick()
{
    if (count.value() != 0) {
        count.setValue(count.value() - 1);
        sendLabel.setValue(countLabel(count.value()));
        return;
    }
    m_ticker.stop();
    sendLabel.setValue(framework::translate(QStringLiteral("send_validator_again")));
    count.setValue(kIdleCount);
}

} // namespace app
