#include "app/shell/app_pages.h"

#include <QLabel>

namespace app {

namespace {
// The first page: the app's name while the start-up road decides where to go.
QWidget* splashView()
{
    auto* page = new QLabel(QStringLiteral("Murvel"));
    page->setObjectName(QStringLiteral("splashPage"));
    page->setTextFormat(Qt::PlainText);
    page->setAlignment(Qt::AlignCenter);
    QFont font = page->font();
    font.setPointSize(32);
    page->setFont(font);
    return page;
}

const bool kRegistered = AppPages::registerPage(QStringLiteral("/splash"), {splashView, nullptr});
} // namespace

} // namespace app
