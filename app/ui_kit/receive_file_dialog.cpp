/*
 * Shows a received file's icon, short name and size, with an action area that follows a
 * ReceiveFileDownload. The constructor obtains that controller from the parameters and calls
 * rebuild, which makes a new body and subscribes to the controller through m_watch. After that a
 * status change replaces just the action area through buildAction, and a progress change just
 * moves the ring. The buttons call the controller and leave the view alone; the view changes when
 * the status does. Without a controller the download button is shown and its click has no effect.
 */
#include "app/ui_kit/receive_file_dialog.h"

#include "app/service/files/image_utils.h"
#include "app/service/local_files.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/dialog_colors.h"
#include "app/ui_kit/send_file_dialog.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"

#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace app {

namespace {

constexpr QRgb kBoxColor = 0xFFF5F5F7;
constexpr QRgb kLilac = 0xFF8B6CFF;
constexpr int kNameCut = 15;

// The close mark over the box's corner.
class BoxCloseMark final : public QWidget {
public:
    explicit BoxCloseMark(QWidget* parent)
        : QWidget(parent)
        , m_pixmap(uiAssetPixmap(QStringLiteral("zavezozor_delete"), QSize(28, 28)))
    {
        setFixedSize(28, 28);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (!m_pixmap.isNull()) {
            painter.drawPixmap(rect(), m_pixmap);
            return;
        }
        // Without the asset a grey disc with a white cross is drawn, so the close button stays
        // visible.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xFFBBBBC2));
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(9, 9), QPointF(19, 19));
        painter.drawLine(QPointF(19, 9), QPointF(9, 19));
    }

private:
    QPixmap m_pixmap;
};

} // namespace

// The name is split at its dots and everything but the last part is joined again before the cut:
// "quarterly.report.2024.pdf" has the base "quarterly.report.2024", is cut to "quarterly.repor"
// and becomes "quarterly.repor... .pdf".
QString getFileNameWithExtension(const QString& name)
{
    if (name.isEmpty()) {
        return {};
    }
    const QStringList parts = name.split(QLatin1Char('.'));
    if (parts.size() < 2) {
        return name;
    }
    QString base = parts.mid(0, parts.size() - 1).join(QLatin1Char('.'));
    if (base.size() > kNameCut) {
        base = base.left(kNameCut);
    }
    // The dots are added even when nothing was cut: "a.txt" becomes "a... .txt".
    return base + QStringLiteral("... .") + parts.last();
}

QString receiveFileIconName(const QString& fileName)
{
    static const QStringList known{"excel", "jpg", "jpeg", "mp4", "pdf", "png", "ppt", "ps", "svg", "txt", "word"};
    QString ext;
    if (fileName == keyText("unknown")) {
        ext = QStringLiteral("unknown");
    } else {
        const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
        // A name without a dot is itself tried as the kind, so a file called just "pdf" gets the
        // pdf icon.
        ext = dot < 0 ? fileName : fileName.mid(dot + 1);
    }
    ext = ext.toLower();
    // The office kinds go by their usual extensions, the old and the newer one.
    static const QHash<QString, QString> kinds{{"xls", "excel"}, {"xlsx", "excel"}, {"doc", "word"},
                                               {"docx", "word"}, {"pptx", "ppt"}};
    // A kind without an alias passes through unchanged. "Report.XLSX" is lowered to "xlsx", mapped
    // to "excel" and gives "icon_file_type_excel"; "zip" is not in the known list and gets the
    // unknown icon.
    ext = kinds.value(ext, ext);
    return known.contains(ext) ? QStringLiteral("icon_file_type_") + ext : QStringLiteral("icon_file_type_unknown");
}

// ---- ProgressRing

ProgressRing::ProgressRing(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(48, 48);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The timer exists exactly while the fraction is unknown, and isIndeterminate and the painting
// rely on that. Repeated negative values keep the running timer, so the arc does not jump back to
// its start.
void ProgressRing::setProgress(double fraction)
{
    if (fraction < 0 && !m_spin) {
        m_spin = new QTimer(this);
        connect(m_spin, &QTimer::timeout, this, [this] {
            // Adding 330 modulo 360 is a step of minus 30 degrees that never goes negative: 90
            // becomes 60, and 0 becomes 330. At 50 ms a step, a full turn takes 12 steps or 600
            // ms.
            m_angle = (m_angle + 330) % 360;
            update();
        });
        m_spin->start(50);
    } else if (fraction >= 0 && m_spin) {
        delete m_spin;
        m_spin = nullptr;
    }
    // A negative fraction is stored as 0, so progress() reads 0 while the arc spins.
    m_progress = std::clamp(fraction, 0.0, 1.0);
    update();
}

void ProgressRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(4, 4, 40, 40);
    painter.setPen(QPen(QColor(0xFFE0DAF5), 3));
    painter.drawEllipse(ring);
    painter.setPen(QPen(QColor(kLilac), 3, Qt::SolidLine, Qt::RoundCap));
    if (m_spin) {
        painter.drawArc(ring, m_angle * 16, -90 * 16);
    } else {
        // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. The
        // start of 90 * 16 is therefore the top and the negative span runs clockwise: 0.25 gives
        // -1440, a quarter of the ring.
        painter.drawArc(ring, 90 * 16, -int(m_progress * 360 * 16));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(kLilac));
    // The two bars span 19 to 22 and 26 to 29, symmetric about the centre at 24.
    painter.drawRect(QRectF(19, 17, 3, 14));
    painter.drawRect(QRectF(26, 17, 3, 14));
}

// ---- ReceiveFileDialog

ReceiveFileDialog::ReceiveFileDialog(ReceiveFileDialogParams params, QWidget* parent)
    : QWidget(parent)
    , m_params(std::move(params))
    , m_controller(m_params.download ? m_params.download() : nullptr)
    , m_iconName(receiveFileIconName(m_params.fileName))
{
    setMaximumWidth(kMaxWidth);
    setMinimumHeight(kMinHeight);
    setMaximumHeight(kMaxHeight);
    resize(kMaxWidth, kMaxHeight);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

// m_watch is a child object, and the base class would delete it only after the member m_controller
// had been destroyed.
ReceiveFileDialog::~ReceiveFileDialog()
{
    // The watchers reach into the controller; they go before it does.
    delete m_watch;
}

QString ReceiveFileDialog::safeName() const
{
    // The name comes from the message: it is shown and saved as one safe component, never as a path.
    return m_params.fileName.isEmpty() ? QString() : LocalFiles::safeFileName(m_params.fileName);
}

QString ReceiveFileDialog::shownName() const { return m_name ? m_name->text() : QString(); }
QString ReceiveFileDialog::sizeLine() const { return m_size ? m_size->property("fullText").toString() : QString(); }

void ReceiveFileDialog::rebuild()
{
    // Deleting the old watcher ends its subscriptions before the old body goes; the path listener
    // holds a bare pointer to a label in that body.
    delete m_watch;
    m_watch = new QObject(this);
    if (m_body) {
        // The old body is hidden at once but deleted later, so a rebuild started from one of its
        // own widgets does not destroy that widget in the middle of its handler.
        m_body->hide();
        m_body->deleteLater();
    }
    m_savePath = nullptr;
    m_body = new QWidget(this);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(24, 28, 24, 24);
    column->setSpacing(8);
    ImageUtils::Look iconLook;
    iconLook.width = 60;
    iconLook.height = 80;
    column->addWidget(ImageUtils::assetsImagePng(m_iconName, iconLook, m_body), 0, Qt::AlignHCenter);

    m_name = makePlainLabel(getFileNameWithExtension(safeName()), uiFont(16), Qt::black, Qt::AlignCenter,
                            m_body);
    column->addWidget(m_name);

    const QString sizeText = keyText("file_size") + formatFileSize(m_params.size);
    m_size = makePlainLabel(QString(), uiFont(13), QColor(kFileDetailGrey), Qt::AlignCenter, m_body);
    // The label may show an elided text, so the whole line is kept as a property for sizeLine to
    // return. The 48 taken off the width is the body's two side margins of 24.
    m_size->setProperty("fullText", sizeText);
    m_size->setText(m_size->fontMetrics().elidedText(sizeText, Qt::ElideRight, kMaxWidth - 48));
    column->addWidget(m_size);

    if (m_controller && !m_controller->saveFilePath.value().isEmpty()) {
        m_savePath = makePlainLabel(QString(), uiFont(11), QColor(kFileDetailGrey), Qt::AlignCenter, m_body);
        m_savePath->setWordWrap(true);
        // The wrapped path may take up to seven text lines; anything beyond that is clipped.
        m_savePath->setMaximumHeight(m_savePath->fontMetrics().lineSpacing() * 7);
        auto show = [label = m_savePath](const QString& folder) {
            label->setText(keyText("file_local_path") + QStringLiteral(" ") + folder);
        };
        show(m_controller->saveFilePath.value());
        m_controller->saveFilePath.listen(m_watch, show);
        column->addWidget(m_savePath);
    }

    column->addSpacing(80);
    m_actionHolder = new QWidget(m_body);
    auto* holder = new QVBoxLayout(m_actionHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_actionHolder, 0, Qt::AlignHCenter);
    column->addStretch();
    // This needs m_actionHolder in place. On a rebuild m_button and m_ring still point into the
    // old body, which is merely queued for deletion, so buildAction can still reach and drop them.
    buildAction();
    if (m_controller) {
        m_controller->status.listen(m_watch, [this](int) { buildAction(); });
        m_controller->progress.listen(m_watch, [this](double fraction) {
            // Progress can change while no ring is shown. Nothing is lost, because a new ring
            // starts from the controller's current value.
            if (m_ring) {
                m_ring->setProgress(fraction);
            }
        });
    }

    m_layout->addWidget(m_body);
    m_body->show();

    // The close button belongs to the dialog and not to the body, so it is made once and survives
    // rebuilds. It is raised each time because the new body is a younger sibling and would cover
    // it.
    if (!m_close) {
        m_close = new ThrottleButton(
            [this] {
                if (m_params.onClose) {
                    m_params.onClose();
                }
            },
            new BoxCloseMark(nullptr), this, std::chrono::milliseconds(300));
        m_close->setFixedSize(28, 28);
    }
    m_close->move(width() - 28, 0);
    m_close->raise();
}

void ReceiveFileDialog::buildAction()
{
    auto* holder = static_cast<QVBoxLayout*>(m_actionHolder->layout());
    if (m_button) {
        // A click on this button can change the status and lead back here while its handler is
        // still running, so it must not be deleted directly.
        m_button->hide();
        m_button->deleteLater();
        m_button = nullptr;
    }
    if (m_ring) {
        m_ring->hide();
        m_ring->deleteLater();
        m_ring = nullptr;
    }
    const int status = m_controller ? m_controller->status.value() : ReceiveFileDownload::notDownloaded;
    CommonButtonOptions look;
    look.color = QColor(kLilac);
    look.height = 37.3;
    look.radius = 8;
    if (status == ReceiveFileDownload::downloading) {
        m_ring = new ProgressRing(m_actionHolder);
        // No null check is needed: without a controller the status was taken as notDownloaded, so
        // this branch is not reached.
        m_ring->setProgress(m_controller->progress.value());
        holder->addWidget(m_ring, 0, Qt::AlignHCenter);
    } else if (status == ReceiveFileDownload::downloaded) {
        m_button = new CommonButton(
            [this] {
                if (m_controller) {
                    m_controller->openFile(m_params.url, safeName(), m_params.size, m_params.timeToken,
                                           m_params.burning);
                }
            },
            keyText("open_file"), 147.3, look, m_actionHolder);
        holder->addWidget(m_button, 0, Qt::AlignHCenter);
    } else {
        // Any status other than downloading and downloaded ends up here.
        m_button = new CommonButton(
            [this] {
                if (m_controller) {
                    m_controller->startDownFile(m_params.url, safeName(), m_params.timeToken);
                }
            },
            keyText("re_file"), 147.3, look, m_actionHolder);
        holder->addWidget(m_button, 0, Qt::AlignHCenter);
    }
}

void ReceiveFileDialog::resizeEvent(QResizeEvent*)
{
    if (m_close) {
        m_close->move(width() - m_close->width(), 0);
    }
}

void ReceiveFileDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(kBoxColor));
    // The box leaves 10 pixels free at the top and right, so the 28 pixel close mark overhangs its
    // corner. At 400 pixels wide the box ends at 390, while the mark runs from 372 to 400.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0, 10, -10, 0), 18, 18);
}

} // namespace app
