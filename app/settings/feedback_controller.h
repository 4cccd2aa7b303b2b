#pragma once

#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>

namespace app {

// The feedback form: a description the user types, sent with the app's own log, so that support reads
// what the client recorded. The text lives as long as the controller (it survives switching panes).
class FeedbackController final : public BaseController {
    Q_OBJECT
public:
    FeedbackController();
    explicit FeedbackController(RepositoryImpl& repository);

    TextInput description{QString()};
    // True while the description holds at least one character (spaces count).
    framework::Rx<bool> submitEnabled{false};

    void setClick();
    // The submit action of both views: an empty description says so; otherwise the loading indicator and
    // the report, not waited for.
    void uploadLogFile();
    // Reads the log, sends the report and, once the server took it, clears the description, removes the
    // log entries it carried (those written since stay), says so and goes back one page where there is one.
    QCoro::Task<> uploadFeedback();

    // The report's description: the text, "-", the platform line with the version, joined without spaces.
    [[nodiscard]] static QString reportDescription(const QString& text, const QString& version);

protected:
    void onInit() override;
    void onClose() override;

private:
    void closeIndicator();

    std::uint64_t m_indicator = 0;
};

// The binding of "/user-feedback": the controller, made on its first look-up.
class FeedbackBinding final : public framework::Binding {
public:
    void dependencies() override;
};

} // namespace app
