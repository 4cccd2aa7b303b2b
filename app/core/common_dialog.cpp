/*
 * Holds the two process-wide façade objects, each built on first call without a strategy.
 */
#include "app/core/common_dialog.h"

namespace app {

CommonDialog& CommonDialog::instance()
{
    static CommonDialog dialog;
    return dialog;
}

CommonFuncation& CommonFuncation::instance()
{
    static CommonFuncation functions;
    return functions;
}

} // namespace app
