/*
 * Picks a viewer for a local file and shows it as the one view of a stacked layout. open() clears
 * what the last call left, finds the kind and hands the path to one of three openers, which build
 * a view and pass it to showView() or report a failure themselves. Each open() therefore ends in
 * either shown() or failed(), sent before it returns. FilePreviewPage puts this preview under a
 * title bar and turns its signals into console lines and a toast.
 */
#include "app/ui_kit/file_preview.h"

#include "app/ui_kit/app_bars.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/pdf_library.h"
#include "app/ui_kit/toasts.h"

#include "framework/translations.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace app {

namespace {

// Entries must be lower case and without the dot, because previewKindOf() lower-cases the suffix
// before it looks here.
const QStringList& textExtensions()
{
    static const QStringList list{"txt", "text", "log", "md", "csv", "json", "xml", "ini", "conf", "yaml", "yml"};
    return list;
}

// A picture scaled down to the width it has, never up.
class PictureLabel final : public QLabel {
public:
    PictureLabel(QImage image, QWidget* parent)
        : QLabel(parent)
        , m_image(std::move(image))
    {
        setAlignment(Qt::AlignCenter);
        // With the Ignored policy the scroll area may make the label smaller than its pixmap.
        // Otherwise the pixmap set last would act as a minimum size and the picture would stop
        // shrinking with the window.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    }
    [[nodiscard]] const QImage& image() const { return m_image; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        QSize shown = m_image.size();
        // A 4000x3000 picture in an 800x800 label becomes 800x600, while a 100x50 one skips this
        // branch and keeps its size. The 1x1 floor keeps the target from being empty when the
        // label has no area yet.
        if (shown.width() > width() || shown.height() > height()) {
            shown.scale(size().expandedTo(QSize(1, 1)), Qt::KeepAspectRatio);
        }
        // Scales from the full picture each time, not from the last pixmap, so repeated resizing
        // does not add up losses.
        setPixmap(QPixmap::fromImage(m_image.scaled(shown, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }

private:
    QImage m_image;
};

} // namespace

// The suffix decides first, so a name ending in pdf or a text extension never reaches the image
// test.
PreviewKind previewKindOf(const QString& path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("pdf")) {
        return PreviewKind::pdf;
    }
    if (textExtensions().contains(extension)) {
        return PreviewKind::text;
    }
    // The content test opens the file, so it runs only when the extension is not a known image
    // format. A missing "a.png" still counts as an image and later fails with code 2, while a
    // missing "a.bin" is unsupported and gives code 1.
    if (QImageReader::supportedImageFormats().contains(extension.toLatin1()) ||
        !QImageReader::imageFormat(path).isEmpty()) {
        return PreviewKind::image;
    }
    return PreviewKind::unsupported;
}

FilePreview::FilePreview(QWidget* parent)
    : QWidget(parent)
{
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
}

FilePreview::~FilePreview()
{
    // The explicit deletes fix the order, view first and then document, which QWidget's own
    // clean-up of its children would not promise. Either pointer may be null here.
    delete m_view;
    delete m_document;
}

void FilePreview::open(const QString& path)
{
    // The old view goes before its document, as in the destructor. Both pointers are then cleared,
    // because a failing open() builds nothing new and the destructor deletes whatever they still
    // hold.
    if (m_view) {
        m_stack->removeWidget(m_view);
        delete m_view;
        m_view = nullptr;
    }
    delete m_document;
    m_document = nullptr;
    m_pages = 0;
    m_kind = previewKindOf(path);
    const QFileInfo info(path);
    // Checked before the file itself, so a missing file of unknown kind reports code 1, not 2.
    if (m_kind == PreviewKind::unsupported) {
        fail(1, QStringLiteral("unsupported"));
        return;
    }
    if (!info.isFile() || !info.isReadable()) {
        fail(2, QStringLiteral("unreadable"));
        return;
    }
    // An opener that returns false has already called fail(), so nothing more is reported for it
    // below.
    bool opened = false;
    switch (m_kind) {
    case PreviewKind::pdf:
        opened = openPdf(path);
        break;
    case PreviewKind::text:
        opened = openText(path);
        break;
    case PreviewKind::image:
        opened = openImage(path);
        break;
    case PreviewKind::unsupported:
        break;
    }
    if (opened) {
        Q_EMIT shown();
    }
}

QString FilePreview::shownText() const
{
    // The cast gives null both when there is no view and when the view is of another kind, so both
    // cases return an empty string.
    const auto* text = qobject_cast<QPlainTextEdit*>(m_view);
    return text ? text->toPlainText() : QString();
}

QImage FilePreview::shownImage() const
{
    const auto* scroll = qobject_cast<QScrollArea*>(m_view);
    // PictureLabel has no Q_OBJECT macro, so qobject_cast cannot be used for it.
    const auto* label = scroll ? dynamic_cast<const PictureLabel*>(scroll->widget()) : nullptr;
    return label ? label->image() : QImage();
}

void FilePreview::fail(int code, const QString& message) { Q_EMIT failed(code, message); }

void FilePreview::showView(QWidget* view)
{
    m_view = view;
    m_stack->addWidget(view);
    m_stack->setCurrentWidget(view);
}

bool FilePreview::openText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(2, QStringLiteral("unreadable"));
        return false;
    }
    // Reads at most kMaxTextBytes, so a 20 MiB log shows its first 8 MiB. Bytes that are not valid
    // UTF-8 become replacement characters and are not treated as a failure.
    const QByteArray bytes = file.read(kMaxTextBytes);
    QStringDecoder decoder(QStringDecoder::Utf8);
    auto* view = new QPlainTextEdit(this);
    view->setReadOnly(true);
    // Plain text only: a document from outside never gets to be read as markup.
    view->setPlainText(decoder(bytes));
    showView(view);
    return true;
}

bool FilePreview::openImage(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        fail(2, QStringLiteral("unreadable"));
        return false;
    }
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The label follows the size of the viewport, and its resizeEvent() then fits the picture to
    // it.
    scroll->setWidgetResizable(true);
    scroll->setWidget(new PictureLabel(std::move(image), scroll));
    showView(scroll);
    return true;
}

bool FilePreview::openPdf(const QString& path)
{
    // Qt PDF is loaded with the first PDF shown; without its library PDF is a kind the preview cannot show.
    const PdfLibraryTable* pdf = pdfLibrary();
    if (!pdf) {
        fail(1, QStringLiteral("unsupported"));
        return false;
    }
    PdfPages pages;
    if (!pdf->openPages(path, this, &pages)) {
        fail(2, QStringLiteral("unreadable"));
        return false;
    }
    // Kept only so that open() and the destructor can delete it after the view.
    m_document = pages.document;
    m_pages = pages.pageCount;
    showView(pages.view);
    return true;
}

FilePreviewPage::FilePreviewPage(QString title, QString path, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = appBar(title, this);
    column->addWidget(m_bar);

    auto* body = new QWidget(this);
    fillBackground(body, QColor(0xFFF5F5F7));
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_preview = new FilePreview(body);
    bodyLayout->addWidget(m_preview);
    column->addWidget(body, 1);

    // The connections must stand before open() below, which emits its result during the call;
    // connected later, they would miss it.
    connect(m_preview, &FilePreview::shown, this, [] { qInfo().noquote() << QStringLiteral("文件打开成功"); });
    connect(m_preview, &FilePreview::failed, this, [](int code, const QString& message) {
        qInfo().noquote() << QStringLiteral("文件打开失败 ") + QString::number(code) + QStringLiteral("  ") + message;
        // The message is a translation key: the console line keeps the key, the toast shows its
        // translation.
        showToastTextCenter(framework::translate(message));
    });
    connect(m_preview, &FilePreview::progress, this, [](double fraction) {
        qInfo().noquote() << QStringLiteral("文件下载进度") + QString::number(fraction);
    });
    m_preview->open(path);
}

} // namespace app
