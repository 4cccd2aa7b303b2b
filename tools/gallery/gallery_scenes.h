#pragma once

#include "app/ui_kit/time_labels.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QString>

#include <functional>

// What several of the gallery's scenes share.

// The own account of the conversation scenes.
inline const QString kGalleryOwnUuid = QStringLiteral("gallery-own-uuid");

// Today by the app's clock.
inline QDate appToday() {
    return app::timeTokenToLocal(app::nowTimeToken()).date();
}

// Handles events until done answers true or five seconds have passed; answers done() at the end.
inline bool settleEventsUntil(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}
