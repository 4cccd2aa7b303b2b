#include "app/history/logic/down_file_view.h"

#include "app/core/user_notices.h"
#include "app/history/logic/down_file_controller.h"
#include "app/service/local_files.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/receive_file_dialog.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "framework/translations.h"
#include "platform/clipboard_files.h"

#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr int kSavePathLines = 7;
constexpr QRgb kActionColour = 0xFF6715FF;

// The file icon with the type label over its lower edge; a painted sheet stands in for a missing asset.
class FileTypeIcon final : public QWidget {
public:
    FileTypeIcon(const QString& label, QWidget* parent)
        : QWidget(parent) {
        setFixedSize(80, 100);
        m_asset = uiAssetPixmap(QStringLiteral("icon_file_bg"), size());
        m_label = makePlainLabel(label, uiFont(14, 600), Qt::white, Qt::AlignCenter, this);
        m_label->setObjectName(QStringLiteral("fileTypeLabel"));
        m_label->setGeometry(0, 62, 80, 24);
    }
    [[nodiscard]] QLabel* label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (!m_asset.isNull()) {
            painter.drawPixmap(rect(), m_asset);
            return;
        }
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xFF8C6BFF));
        QPainterPath sheet;
        sheet.moveTo(6, 4);
        sheet.lineTo(54, 4);
        sheet.lineTo(74, 24);
        sheet.lineTo(74, 96);
        sheet.lineTo(6, 96);
        sheet.closeSubpath();
        painter.drawPath(sheet);
        painter.setBrush(QColor(0xFFC9B8FF));
        painter.drawPolygon(QPolygonF({QPointF(54, 4), QPointF(74, 24), QPointF(54, 24)}));
    }

private:
    QLabel* m_label = nullptr;
    QPixmap m_asset;
};

} // namespace

QString DownFileView::typeLabelOf(const QString& fileName) {
    if (fileName.isEmpty() || fileName == framework::translate(QStringLiteral("unknown"))) {
        return QStringLiteral("unknown");
    }
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.mid(dot + 1);
}

DownFileView::DownFileView(QVariantMap arguments, DownFileController* controller, QWidget* parent)
    : QWidget(parent)
    , m_arguments(std::move(arguments))
    , m_controller(controller) {
    setObjectName(QStringLiteral("downFileView"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#downFileView { background: white; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_arguments.isEmpty() || !m_controller) {
        return;
    }
    column->addWidget(imAppBar(framework::translate(QStringLiteral("re_file")), this));

    auto* body = new QWidget(this);
    auto* content = new QVBoxLayout(body);
    content->setContentsMargins(40, 40, 40, 40);
    content->setSpacing(12);
    const QString name = m_arguments.value(QStringLiteral("fileName")).toString();
    auto* icon = new FileTypeIcon(typeLabelOf(name), body);
    m_type = icon->label();
    content->addWidget(icon, 0, Qt::AlignHCenter);
    m_name = makePlainLabel(name, uiFont(16, 500), Qt::black, Qt::AlignCenter, body);
    m_name->setWordWrap(true);
    content->addWidget(m_name);
    m_size = makePlainLabel(LocalFiles::formatBytes(m_arguments.value(QStringLiteral("fileSize")).toLongLong()),
                            uiFont(13), QColor(0xFF8E8E93), Qt::AlignCenter, body);
    content->addWidget(m_size);
    m_savePath = makePlainLabel(QString(), uiFont(12), QColor(0xFF8E8E93), Qt::AlignCenter, body);
    m_savePath->setObjectName(QStringLiteral("savePathLine"));
    m_savePath->setWordWrap(true);
    m_savePath->setMaximumHeight(m_savePath->fontMetrics().lineSpacing() * kSavePathLines);
    content->addWidget(m_savePath);
    const auto showSavePath = [this](const QString& folder) {
        m_savePath->setVisible(!folder.isEmpty());
        m_savePath->setText(framework::translate(QStringLiteral("file_local_path")) + QStringLiteral(" ") + folder);
    };
    showSavePath(m_controller->saveFilePath.value());
    m_controller->saveFilePath.listen(this, showSavePath);

    content->addSpacing(40);
    m_actionHolder = new QWidget(body);
    auto* holder = new QVBoxLayout(m_actionHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->setSpacing(8);
    content->addWidget(m_actionHolder, 0, Qt::AlignHCenter);
    content->addStretch();
    column->addWidget(body, 1);
    buildAction();
    m_controller->downloadStatus.listen(this, [this](int) { buildAction(); });
    m_controller->downloadProgress.listen(this, [this](double fraction) {
        if (m_ring) {
            m_ring->setProgress(fraction);
        }
    });
    m_controller->percentText.listen(this, [this](const QString& text) {
        if (m_percent) {
            m_percent->setText(text + QStringLiteral("%"));
        }
    });
}

DownFileView::~DownFileView() = default;

void DownFileView::buildAction() {
    auto* holder = static_cast<QVBoxLayout*>(m_actionHolder->layout());
    for (QWidget* old : std::initializer_list<QWidget*>{m_button, m_ring, m_percent}) {
        if (old) {
            old->hide();
            old->deleteLater();
        }
    }
    m_button = nullptr;
    m_ring = nullptr;
    m_percent = nullptr;
    CommonButtonOptions look;
    look.color = QColor(kActionColour);
    look.radius = 8;
    const QString fileName = m_arguments.value(QStringLiteral("fileName")).toString();
    const QString filePath = m_arguments.value(QStringLiteral("filePath")).toString();
    const QString token = m_arguments.value(QStringLiteral("timeToken")).toString();
    const qint64 size = m_arguments.value(QStringLiteral("fileSize")).toLongLong();
    const bool burning = m_arguments.value(QStringLiteral("burning")).toString() == QLatin1String("1");
    QPointer<DownFileController> controller = m_controller;
    switch (m_controller->downloadStatus.value()) {
    case ReceiveFileDownload::downloading:
        m_ring = new ProgressRing(m_actionHolder);
        m_ring->setProgress(m_controller->downloadProgress.value());
        holder->addWidget(m_ring, 0, Qt::AlignHCenter);
        m_percent = makePlainLabel(m_controller->percentText.value() + QStringLiteral("%"), uiFont(13),
                                   QColor(0xFF8E8E93), Qt::AlignCenter, m_actionHolder);
        holder->addWidget(m_percent);
        break;
    case ReceiveFileDownload::downloaded:
        m_button = new CommonButton(
            [controller, filePath, fileName, size, token, burning] {
                if (controller) {
                    controller->openFile(filePath, fileName, size, token, burning);
                }
            },
            framework::translate(QStringLiteral("open_file")), 240, look, m_actionHolder);
        holder->addWidget(m_button);
        break;
    default:
        m_button = new CommonButton(
            [controller, filePath, fileName, token] {
                reportUsage(QStringLiteral("aek***001"));
                if (controller) {
                    controller->startDownFile(filePath, fileName, token);
                }
            },
            framework::translate(QStringLiteral("re_file")), 240, look, m_actionHolder);
        holder->addWidget(m_button);
        break;
    }
}

void DownFileView::copySavedFile() {
    if (!m_controller || m_controller->saveFileLocalFullPath.value().isEmpty()) {
        return;
    }
    UserNotices::toastTextCenter(framework::translate(QStringLiteral("copy")));
    platform::writeClipboardFile(m_controller->saveFileLocalFullPath.value());
}

void DownFileView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_copy) {
        // The window's own shortcut, only while the page shows.
        m_copy = new QShortcut(QKeySequence(QStringLiteral("Ctrl+C")), this, nullptr, nullptr, Qt::WindowShortcut);
        connect(m_copy, &QShortcut::activated, this, &DownFileView::copySavedFile);
    }
}

void DownFileView::hideEvent(QHideEvent* event) {
    delete m_copy;
    m_copy = nullptr;
    QWidget::hideEvent(event);
}

} // namespace app
