/*
 * Looks up the PDF library's function table by its name and entry point.
 */
#include "app/ui_kit/pdf_library.h"

#include "app/core/app_libraries.h"

namespace app {

const PdfLibraryTable* pdfLibrary() {
    return AppLibraries::table<PdfLibraryTable>(QString::fromLatin1(kPdfLibraryName), kPdfLibraryEntry);
}

} // namespace app
