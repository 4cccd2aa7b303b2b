// The app lock's pages on the app's own navigator in a main-sized window, and the kit's payment sheet,
// complaint dialog and person card.
#include "app/account/password_lock_input.h"
#include "app/account/password_lock_pages.h"
#include "app/account/screen_lock_page.h"
#include "app/service/http/repository_impl.h"
#include "app/shell/app_pages.h"
#include "app/shell/pc_person_info_dialogue.h"
#include "app/ui_kit/complaint_dialog.h"
#include "app/ui_kit/lock_keypad.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/payment_sheet.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/navigator.h"
#include "framework/registry.h"

#include <QDir>
#include <QVBoxLayout>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>

using Capture = std::function<bool(QWidget* widget, const QString& path, int settleMs)>;

// Works in two halves. The lock pages share one window and one navigator and are opened, captured
// and left in turn; the kit's sheet, dialog and card then each get a short-lived window from
// overWindow. A failed capture clears ok but does not stop the run.
bool captureLockViews(const QDir& out, const Capture& capture, app::ManualUiTimers& timers)
{
    bool ok = true;
    framework::Registry& registry = framework::Registry::instance();
    // Done before the navigator opens its first page, so a page or controller that looks up the
    // repository while it is being built can find it.
    app::RepositoryImpl::registerInstance(registry);
    {
        QWidget window;
        window.resize(1066, 772);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        framework::Navigator navigator(app::AppPages::allRouters());
        // The global instance now points at a local object. It must be set back to null before
        // this block ends, or it would be left pointing at a destroyed navigator.
        framework::Navigator::setInstance(&navigator);
        layout->addWidget(navigator.view());
        app::OverlayHost::install(&window);
        window.show();
        navigator.open(QStringLiteral("/other_page"));

        navigator.open(QStringLiteral("/screen_lock"));
        ok &= capture(&window, out.filePath(QStringLiteral("lock_screen.png")), 400);
        // tryFind yields null when no such controller is registered; the page is then captured as
        // it stands.
        if (auto* lock = registry.tryFind<app::ScreenLockController>()) {
            // Changes the state of the page that is already open, so the second picture shows the
            // same page with 10 seconds in its status.
            lock->status.setValue({true, true, std::chrono::seconds(10)});
        }
        ok &= capture(&window, out.filePath(QStringLiteral("lock_screen_blocked.png")), 400);
        // The predicate accepts no route, so the navigator goes back as far as it can and the next
        // page does not open on top of this one.
        navigator.backUntil([](const framework::Route&) { return false; });

        // The tag given here is the key under which the controller is looked up just below, so the
        // two strings must stay equal. The first code, 1357, travels in the arguments.
        navigator.open(QStringLiteral("/passwordLockInput"), QVariantMap{{QStringLiteral("firstPassword"), "1357"}},
                       {{QStringLiteral("tag"), QStringLiteral("openSecond")}});
        if (auto* input = registry.tryFind<app::PasswordLockInputController>(QStringLiteral("openSecond"))) {
            // Enters 2468 one digit at a time, as a keypad would. It differs from the 1357 passed
            // as the first code, which is what leads to the mismatch.
            for (const char* digit : {"2", "4", "6", "8"}) {
                input->input()->addInput(QString::fromLatin1(digit));
            }
        }
        ok &= capture(&window, out.filePath(QStringLiteral("lock_code_mismatch.png")), 400);
        navigator.backUntil([](const framework::Route&) { return false; });

        navigator.open(QStringLiteral("/passwordLockSetting"));
        if (auto* settings = qobject_cast<app::PasswordLockSettingPage*>(navigator.current()->widget.data())) {
            settings->onSelectAutoLockDuration();
        }
        // These timers move only when told to, so they are stepped forward by hand before the
        // capture to let what the picker scheduled on opening run.
        timers.advance(1000);
        ok &= capture(&window, out.filePath(QStringLiteral("lock_settings_picker.png")), 400);
        // The picker lies in the overlay and not in the navigator, so going back is not relied on
        // to remove it; it is dismissed first.
        app::OverlayHost::current()->dismissAll();
        navigator.backUntil([](const framework::Route&) { return false; });

        navigator.open(QStringLiteral("/passwordLockOpen"));
        ok &= capture(&window, out.filePath(QStringLiteral("lock_open.png")), 300);
        navigator.backUntil([](const framework::Route&) { return false; });
        navigator.open(QStringLiteral("/passwordLockVerifyLogin"), {}, {{QStringLiteral("isUnlocked"), "1"}});
        ok &= capture(&window, out.filePath(QStringLiteral("lock_verify_login.png")), 300);
        framework::Navigator::setInstance(nullptr);
    }
    // Comes after the block so that the window and the navigator are gone before the registered
    // objects are dropped.
    registry.clear();
    // Gives each overlay its own window. The order matters: the host is installed and the window
    // shown before open runs, and the timers advance only once the overlay exists.
    const auto overWindow = [&](const char* name, const std::function<void()>& open) {
        QWidget window;
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(0xF4, 0xF3, 0xF7));
        window.setPalette(palette);
        window.resize(900, 700);
        app::OverlayHost::install(&window);
        window.show();
        open();
        timers.advance(1000);
        ok &= capture(&window, out.filePath(QString::fromLatin1(name)), 400);
    };
    overWindow("payment_sheet_details.png", [] {
        app::PasswordInputBottomSheetOptions options;
        options.amountText = QStringLiteral("1,200");
        options.kind = 1;
        options.showDetails = true;
        // The amount and the total are passed as finished texts next to the fee model, so a change
        // to the fees here does not change the 1,262.5 set below.
        options.feeModel = app::PaymentFeeModel{250, 50};
        options.paymentTypes = QVariantList{2, 4};
        options.totalText = QStringLiteral("1,262.5");
        options.confirmLook = true;
        app::showPasswordInputBottomSheet(options);
    });
    overWindow("complaint_dialog.png", [] { app::GroupPCComplaintDialog::show(); });
    overWindow("person_card.png", [] {
        app::FriendList person;
        person.nickName = QStringLiteral("Grace Hopper");
        person.randomNo = QStringLiteral("im20480");
        app::OverlayHost::current()->showOverlay(new app::PcPersonInfoDialogue(person, false));
    });
    return ok;
}
