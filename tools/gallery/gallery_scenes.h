#pragma once

#include "app/ui_kit/time_labels.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <functional>
#include <source_location>

// What several of the gallery's scenes share.

// The own account of the conversation scenes.
inline const QString kGalleryOwnUuid = QStringLiteral("gallery-own-uuid");

// Today by the app's clock.
inline QDate appToday() {
    return app::timeTokenToLocal(app::nowTimeToken()).date();
}

// Handles events until done answers true or five seconds have passed; answers done() at the end, and names
// the waiting line when it stays false, so that a scene that did not settle is found from the log.
inline bool settleEventsUntil(const std::function<bool()>& done,
                              const std::source_location where = std::source_location::current()) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    const bool settled = done();
    if (!settled) {
        std::fprintf(stderr, "did not settle: %s:%u\n", where.file_name(), static_cast<unsigned>(where.line()));
    }
    return settled;
}
