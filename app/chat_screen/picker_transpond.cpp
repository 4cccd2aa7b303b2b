// The friend picker's forward confirmation: the conversation layer's panel with the leave-a-message box.
#include "app/chat_screen/pc_transpond_view.h"
#include "app/contacts/friends_list_view.h"

namespace app {

namespace {
const bool kPickerTranspondInstalled = [] {
    setTranspondWidgetFactory([](const ShowTranspondWidgetEvent& event) -> QWidget* {
        return new TranspondWidget(event.avatars, event.message, event.send, event.cancel);
    });
    return true;
}();
} // namespace

} // namespace app
