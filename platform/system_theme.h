#pragma once

#include <QObject>

#include <optional>

namespace platform {

// Whether the desktop asks apps for a dark appearance; empty when the setting cannot be read
// (then callers change nothing). On Linux this is the desktop portal's colour-scheme setting.
std::optional<bool> systemPrefersDark();

// Reports changes of the desktop's appearance setting while it lives.
class SystemThemeWatcher : public QObject {
    Q_OBJECT
public:
    explicit SystemThemeWatcher(QObject* parent = nullptr);

signals:
    void changed();

private slots:
    void onSettingChanged(const QString& group, const QString& key);
};

} // namespace platform
