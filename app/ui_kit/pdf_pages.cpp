// The library "app_pdf": the file preview's PDF pages through Qt PDF, loaded on the first PDF preview.
#include "app/ui_kit/pdf_library.h"

#include <QPdfDocument>
#include <QPdfView>

namespace {

bool openPages(const QString& path, QWidget* parent, app::PdfPages* pages) {
    auto* document = new QPdfDocument(parent);
    if (document->load(path) != QPdfDocument::Error::None || document->pageCount() < 1) {
        delete document;
        return false;
    }
    auto* view = new QPdfView(parent);
    view->setPageMode(QPdfView::PageMode::MultiPage);
    view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    view->setDocument(document);
    pages->view = view;
    pages->document = document;
    pages->pageCount = document->pageCount();
    return true;
}

const app::PdfLibraryTable kPdfTable{openPages};

} // namespace

extern "C" Q_DECL_EXPORT const app::PdfLibraryTable* murvelPdfLibrary() {
    return &kPdfTable;
}
