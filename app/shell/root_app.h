#pragma once

#include <QWidget>

#include <memory>

namespace engine {
class Engine;
}
namespace framework {
class Navigator;
}

namespace app {

// The main mode's root: the navigator's page stack filling the window, first route "/splash".
class RootApp : public QWidget {
    Q_OBJECT
public:
    explicit RootApp(QWidget* parent = nullptr);
    ~RootApp() override;

    framework::Navigator& navigator() const { return *m_navigator; }

private:
    std::unique_ptr<framework::Navigator> m_navigator;
};

// Creates the root app as the engine's content and opens the first route.
RootApp* runRootApp(engine::Engine* engine);

} // namespace app
