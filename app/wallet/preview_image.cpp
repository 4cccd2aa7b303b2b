/*
 * Shows one image across a whole page and builds a new image widget when the page's size changes,
 * because the load options take width and height once, at construction. The constructor and the
 * resize event both go through showPicture, which also keeps the back button on top. From
 * elsewhere, open pushes a route whose builder creates the page.
 */
#include "app/wallet/preview_image.h"

#include "app/service/files/image_utils.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/throttle_button.h"
#include "framework/navigator.h"

#include <QLabel>
#include <QResizeEvent>

namespace app {

PreviewImage::PreviewImage(QString url, QWidget* parent)
    : QWidget(parent)
    , m_url(std::move(url))
{
    setObjectName(QStringLiteral("PreviewImage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#PreviewImage { background: white; }"));
    QLabel* arrow = IconUtils::assetsIcon(QStringLiteral("arrow_left_light"), QColor(Qt::black), 26, 26);
    m_back = new ThrottleButton([] {
        if (auto* navigator = framework::Navigator::instance()) {
            navigator->maybeBack();
        }
    }, arrow, this);
    m_back->setObjectName(QStringLiteral("previewImageBack"));
    m_back->setFixedSize(32, 32);
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->move(kBackPosition);
    showPicture();
}

ImageLoad* PreviewImage::picture() const { return m_picture.data(); }

void PreviewImage::showPicture()
{
    // A picture already at the page's size is kept, so a repeated resize event starts no second
    // load.
    if (m_picture && m_picture->size() == size()) {
        return;
    }
    // On the first call, from the constructor, the pointer is null and the delete does nothing.
    delete m_picture.data();
    ImageLoadOptions options;
    options.width = width();
    options.height = height();
    options.fit = ImageFit::cover;
    m_picture = new ImageLoad(m_url, options, this);
    m_picture->setObjectName(QStringLiteral("previewImagePicture"));
    m_picture->move(0, 0);
    m_picture->show();
    // A new child stacks above its older siblings, so without this the picture would cover the
    // button and take its clicks.
    m_back->raise();
}

void PreviewImage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    showPicture();
}

void PreviewImage::open(const QString& url)
{
    auto* navigator = framework::Navigator::instance();
    if (!navigator) {
        return;
    }
    framework::RoutePage page;
    page.name = QStringLiteral("PreviewImage");
    page.page = [url]() -> QWidget* { return new PreviewImage(url); };
    navigator->openPage(std::move(page));
}

} // namespace app
