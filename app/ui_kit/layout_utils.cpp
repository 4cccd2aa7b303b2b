#include "app/ui_kit/layout_utils.h"

#include <QLayout>
#include <QWidget>

namespace app {

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace app
