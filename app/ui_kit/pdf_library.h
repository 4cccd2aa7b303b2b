#pragma once

#include <QString>

class QObject;
class QWidget;

namespace app {

// The PDF pages of the file preview come from a library of their own, "app_pdf", beside the app code: Qt PDF
// is loaded when the first PDF is previewed.
struct PdfPages {
    QWidget* view = nullptr;     // all pages one under the other, fitted to the width
    QObject* document = nullptr; // the view talks to it: it must outlive the view
    int pageCount = 0;
};

struct PdfLibraryTable {
    // Opens the PDF file with view and document as children of parent; false, with nothing made, when the
    // file does not load or has no page.
    bool (*openPages)(const QString& path, QWidget* parent, PdfPages* pages);
};

inline constexpr char kPdfLibraryName[] = "app_pdf";
inline constexpr char kPdfLibraryEntry[] = "murvelPdfLibrary";

// The library's table, loaded on the first call; null when the library is missing.
[[nodiscard]] const PdfLibraryTable* pdfLibrary();

} // namespace app
