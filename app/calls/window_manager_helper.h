#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>

namespace app {

class RepositoryImpl;

// The registry of the calls' secondary windows: their ids and names, and the API repository looked up
// under the tag "Repository" when the one instance is made. The main window never opens such a window, so
// nothing adds an id and closeWindow closes nothing; it acts only on an id of its set.
class WindowManagerHelper final {
public:
    static WindowManagerHelper& instance();

    // Forgets the window and closes it through the window facility's closer, when the id is one of ours.
    void closeWindow(qint64 windowId);

    [[nodiscard]] const QSet<qint64>& windowIds() const { return m_windowIds; }
    [[nodiscard]] const QHash<qint64, QString>& windowNames() const { return m_windowNames; }
    // Null when no repository was registered at creation.
    [[nodiscard]] RepositoryImpl* repository() const { return m_repository; }
    // How a window of the set is closed; the multi-window facility installs it.
    void setCloser(std::function<void(qint64 windowId)> closer) { m_closer = std::move(closer); }

private:
    WindowManagerHelper();

    QSet<qint64> m_windowIds;
    QHash<qint64, QString> m_windowNames;
    RepositoryImpl* m_repository = nullptr;
    std::function<void(qint64)> m_closer;
};

} // namespace app
