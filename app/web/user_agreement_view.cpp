#include "app/web/user_agreement_view.h"

#include "app/web/agreement_address.h"
#include "app/web/html_view.h"
#include "app/web/web_profiles.h"
#include "framework/navigator.h"
#include "framework/translations.h"

#include <QWebEngineView>

namespace app {

UserAgreementView::UserAgreementView(QString type, QWidget* parent)
    : QWidget(parent)
    , m_type(std::move(type))
    , m_languageCode(agreementLanguageCode(framework::Translations::instance().language()))
{
    setObjectName(QStringLiteral("userAgreementView"));
    const LinkPageFrame frame = buildLinkPageFrame(this, framework::translate(QStringLiteral("agreement")), 12);
    m_bar = frame.bar;
    m_controller = frame.view;
    const QUrl address = agreementAddress(m_type, m_languageCode);
    if (address.isValid() && isLinkNavigationAllowed(address)) {
        m_controller->setUrl(address);
    }
}

void UserAgreementView::open(const QString& type)
{
    if (auto* navigator = framework::Navigator::instance()) {
        framework::RoutePage page;
        page.page = [type]() -> QWidget* { return new UserAgreementView(type); };
        navigator->openPage(std::move(page));
    }
}

} // namespace app
