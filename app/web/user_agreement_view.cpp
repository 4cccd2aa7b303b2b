#include "app/web/user_agreement_view.h"

#include "app/ui_kit/app_bars.h"
#include "app/web/agreement_address.h"
#include "app/web/html_view.h"
#include "app/web/web_profiles.h"
#include "framework/navigator.h"
#include "framework/translations.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace app {

UserAgreementView::UserAgreementView(QString type, QWidget* parent)
    : QWidget(parent)
    , m_type(std::move(type))
    , m_languageCode(agreementLanguageCode(framework::Translations::instance().language()))
{
    setObjectName(QStringLiteral("userAgreementView"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    AppBarOptions options;
    options.color = Qt::white;
    options.titleColor = Qt::black;
    m_bar = appBar(framework::translate(QStringLiteral("agreement")), this, options);
    if (QLabel* title = m_bar->titleLabel()) {
        QFont font = title->font();
        font.setPixelSize(12);
        title->setFont(font);
    }
    layout->addWidget(m_bar);

    prepareWebEngine();
    m_controller = new QWebEngineView(this);
    m_controller->setPage(new LinkPage(m_controller));
    layout->addWidget(m_controller, 1);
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
