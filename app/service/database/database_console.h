#pragma once

#include <QLoggingCategory>

// Console lines of the database (development aid; the app log gets its own lines).
Q_DECLARE_LOGGING_CATEGORY(lcDatabase)
