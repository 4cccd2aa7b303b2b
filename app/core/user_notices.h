#pragma once

#include <QString>

#include <functional>

namespace app {

// The notices that code below the UI kit shows on the main window: the centred toast and the closing of
// an overlay. The UI kit supplies them and the start-up installs them beside the dialog strategies (see
// CommonDialog, which also shows the loading box and the service-stopped dialog); until then, in a
// secondary window or a test of a lower layer, nothing is shown.
class UserNotices final {
public:
    struct Handlers {
        std::function<void(const QString& text)> toastTextCenter;
        // Closes the top-most overlay.
        std::function<void()> dismiss;
        // Closes the top-most dialog route, as its back navigation does.
        std::function<void()> backFromDialog;
        // Closes the loading indicator when one is shown, else the newest overlay or dialog (the close of
        // the wallet's requests).
        std::function<void()> dismissLoadingOrNewest;
    };

    static void install(Handlers handlers);

    static void toastTextCenter(const QString& text);
    static void dismiss();
    static void backFromDialog();
    static void dismissLoadingOrNewest();
};

} // namespace app
