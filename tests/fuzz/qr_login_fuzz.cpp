// The desktop sign-in by QR code: the text a scanned code holds, as the scan page reads it, and the
// server's answers of the sign-in (the temporary channel the code shows, the poll's answer) as the
// sign-in page reads them. A code the desktop shows must read back as the same channel and uuid.
#include "tests/fuzz/fuzz_support.h"

#include "app/account/scan_login_models.h"
#include "app/service/database/sql_names.h"

#include <stdexcept>

namespace {

void readCode(const QString& text) {
    const std::optional<app::DesktopLoginCode> code = app::DesktopLoginCode::parse(text);
    if (!code) {
        return;
    }
    if (!app::isSafeChannelName(code->channel) || code->uuid.isEmpty() ||
        code->channel + QLatin1Char(':') + code->uuid != text) {
        fuzz_support::fail(QStringLiteral("a sign-in code was read into other parts"));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::start();
    const QByteArray bytes = fuzz_support::bytesOf(data, size);
    readCode(QString::fromUtf8(bytes));

    const auto answer = nlohmann::ordered_json::parse(data, data + size, nullptr, false);
    if (answer.is_discarded()) {
        return 0;
    }
    try {
        const app::ScanLoginPCInformationModel shown = app::ScanLoginPCInformationModel::fromJson(answer);
        const QString text = shown.qrText();
        readCode(text);
        const QString channel = shown.channel.value_or(QString());
        const QString uuid = shown.uuid.value_or(QString());
        if (app::isSafeChannelName(channel) && !uuid.isEmpty() && !uuid.contains(QLatin1Char(':')) &&
            !app::DesktopLoginCode::parse(text)) {
            fuzz_support::fail(QStringLiteral("the code the desktop shows is refused by the scan"));
        }
    } catch (const std::invalid_argument&) {
        // An answer of the wrong shape: the sign-in page asks again.
    }
    try {
        (void)app::RollPolingLoginModel::fromJson(answer);
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
