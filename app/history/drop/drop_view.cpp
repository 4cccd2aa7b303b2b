#include "app/history/drop/drop_view.h"

#include "app/core/console_log.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/page_sources.h"
#include "framework/registry.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QVBoxLayout>

namespace app {

namespace {

QStringList droppedFilesOf(const QMimeData* data) {
    QStringList files;
    if (!data) {
        return files;
    }
    for (const QUrl& url : data->urls()) {
        files << (url.isLocalFile() ? url.toLocalFile() : url.toString());
    }
    return files;
}

const bool kDropRouteRegistered = PageSources::registerPage(
    QStringLiteral("/drop"), {[]() -> QWidget* { return new DropView; }, std::make_shared<DropBinding>()});

} // namespace

void DropBinding::dependencies() {
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<DropController>()) {
        registry.lazyPut<DropController>([] { return std::make_unique<DropController>(); });
    }
}

DropArea::DropArea(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("dropArea"));
    setAcceptDrops(true);
}

void DropArea::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData() || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (onEnter) {
        onEnter(droppedFilesOf(event->mimeData()));
    }
}

void DropArea::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

void DropArea::dragLeaveEvent(QDragLeaveEvent* event) {
    event->accept();
    if (onLeave) {
        onLeave();
    }
}

void DropArea::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    if (onDrop) {
        onDrop(droppedFilesOf(event->mimeData()));
    }
}

DropView::DropView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("dropView"));
    fillBackground(this, Qt::white);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Both texts are the page's own, in every language.
    m_bar = imAppBar(QStringLiteral("DropView"), this);
    column->addWidget(m_bar);

    m_area = new DropArea(this);
    auto* centre = new QVBoxLayout(m_area);
    m_box = new QWidget(m_area);
    m_box->setObjectName(QStringLiteral("dropBox"));
    m_box->setFixedSize(kBoxSide, kBoxSide);
    fillBackground(m_box, QColor(0, 0, 0, 66));
    auto* inBox = new QVBoxLayout(m_box);
    m_text = new QLabel(QStringLiteral("Drop here"), m_box);
    m_text->setObjectName(QStringLiteral("dropText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setAlignment(Qt::AlignCenter);
    inBox->addWidget(m_text);
    centre->addWidget(m_box, 0, Qt::AlignCenter);
    column->addWidget(m_area, 1);

    // The page reports the drag and leaves the screen as it is.
    m_area->onEnter = [this](const QStringList&) {
        reportUsage(QStringLiteral("aem***002"));
        m_dragging = true;
    };
    m_area->onLeave = [this] {
        reportUsage(QStringLiteral("aem***003"));
        m_dragging = false;
    };
    m_area->onDrop = [](const QStringList& files) {
        reportUsage(QStringLiteral("aem***001"));
        LogUtil::d(QStringLiteral("dropped files: ") + files.join(QStringLiteral(", ")));
    };
}

} // namespace app
