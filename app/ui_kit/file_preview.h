#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// PDF pages are shown when the build makes the PDF pages library (app/ui_kit/pdf_library.h); the build then
// defines MURVEL_HAVE_QT_PDF for the app code and its users.

class QStackedLayout;

namespace app {

class AppBar;

// The kinds of local document the preview can show.
enum class PreviewKind { pdf, text, image, unsupported };

// The kind of a file, from its extension (any case); pictures are also recognised by their contents.
[[nodiscard]] PreviewKind previewKindOf(const QString& path);

// Shows one local document inside the app: PDF pages, text as plain text, pictures upright as their EXIF
// orientation says. It reports shown() once the document is on screen, or failed(code, message): code 1
// "unsupported" for kinds it cannot show (and for PDF when the app is built without a PDF viewer), code 2
// "unreadable" for a missing or undecodable file.
class FilePreview final : public QWidget {
    Q_OBJECT
public:
    // Text files are shown up to this many bytes, so a huge log cannot exhaust the memory.
    static constexpr qint64 kMaxTextBytes = 8 * 1024 * 1024;

    explicit FilePreview(QWidget* parent = nullptr);
    ~FilePreview() override;

    void open(const QString& path);

    [[nodiscard]] PreviewKind kind() const { return m_kind; }
    // The view showing the document now, null before a document is shown.
    [[nodiscard]] QWidget* view() const { return m_view; }
    // What the text view holds, and the picture as decoded (upright).
    [[nodiscard]] QString shownText() const;
    [[nodiscard]] QImage shownImage() const;
    [[nodiscard]] int pageCount() const { return m_pages; }

Q_SIGNALS:
    void shown();
    void failed(int code, const QString& message);
    void progress(double fraction);

private:
    void fail(int code, const QString& message);
    void showView(QWidget* view);
    bool openText(const QString& path);
    bool openImage(const QString& path);
    bool openPdf(const QString& path);

    QStackedLayout* m_stack = nullptr;
    QWidget* m_view = nullptr;
    // A PDF view's document; it must outlive the view, which talks to it while it goes.
    QObject* m_document = nullptr;
    PreviewKind m_kind = PreviewKind::unsupported;
    int m_pages = 0;
};

// The page of the route "/file-preview": a title bar with the title over a light grey body with the
// preview of path. Opening writes its result to the console; a failure's message is also shown as a toast.
class FilePreviewPage final : public QWidget {
    Q_OBJECT
public:
    FilePreviewPage(QString title, QString path, QWidget* parent = nullptr);

    [[nodiscard]] FilePreview* preview() const { return m_preview; }
    [[nodiscard]] AppBar* titleBar() const { return m_bar; }

private:
    AppBar* m_bar = nullptr;
    FilePreview* m_preview = nullptr;
};

} // namespace app
