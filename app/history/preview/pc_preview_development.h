#pragma once

#include "app/history/preview/im_preview_data.h"

#include <QCoroTask>
#include <QString>
#include <QVariant>

#include <nlohmann/json.hpp>

namespace app {

// Development builds: how the main window answers a preview window that the development opener opened.
// The product opens no preview window, so nothing else answers these calls.
class PcPreviewDevelopment final {
public:
    // The window's arguments with every address that starts with "/" ("currentUrl", and "url" and
    // "placeholder" of "previewData") made one of the API host (the development server's "/dev/files/...").
    [[nodiscard]] static nlohmann::ordered_json withServerAddresses(nlohmann::ordered_json arguments,
                                                                    const QString& apiHost);
    // The preview window's methods.
    [[nodiscard]] static bool handles(const QString& method);
    // Pages window's arguments through the pictures of a conversation: its "channel", else the open chat's;
    // the start item is the picture of the start map's "url" (or "currentUrl"), else its "index".
    static void follow(qint64 windowId, const nlohmann::ordered_json& arguments);
    // "getPrevious" and "getNext": the neighbouring picture as a preview map, "no item" at the ends. The
    // actions are written to the console and answered with nothing.
    static QCoro::Task<QVariant> answer(QString method, qint64 fromWindowId);
    // Item index of the viewer's list in the keys of the preview map.
    [[nodiscard]] static QVariantMap itemMap(const PreviewList& list, int index);
};

} // namespace app
