#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace app {

class MeController;

// The panes of the desktop settings frame, by the value of MeController::settingsPageIndex that shows them.
enum class SettingsPane {
    personalInfo = 0,
    wallet = 1,
    changePwd = 2,
    language = 3,
    switchLine = 4,
    version = 5,
    feedback = 6,
    versionBuild = 7,
    cancelOut = 8,
    information = 9,
};
inline constexpr int kSettingsPaneCount = 10;
[[nodiscard]] constexpr bool isSettingsPane(int index) { return index >= 0 && index < kSettingsPaneCount; }

// The registered settings home, made and registered when none is.
MeController& findOrCreateMeController();

// The pale 80-pixel title bar of the frame's panes, without a back arrow.
[[nodiscard]] QWidget* settingsPaneTitleBar(const QString& title);

// The desktop frame's user card: the avatar as a 55-pixel circle, the nickname, "user_im": the IM number on
// one line, and a chevron. A tap (one per 300 ms) shows the personal information pane.
class PCSettingsUserTitle final : public QWidget {
    Q_OBJECT
public:
    explicit PCSettingsUserTitle(QWidget* parent = nullptr);
    [[nodiscard]] QString nickNameText() const;
    [[nodiscard]] QString imText() const;
    [[nodiscard]] QWidget* tapArea() const { return m_tap; }

private:
    void rebuild();

    QPointer<MeController> m_controller;
    QWidget* m_tap = nullptr;
    QWidget* m_content = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_im = nullptr;
};

// The menu column: the title "setting", the user card and the entries (the wallet's only when
// "open_wallet" is "2" as the column is built), each selecting its pane.
class PCSettingsLeftView final : public QWidget {
    Q_OBJECT
public:
    explicit PCSettingsLeftView(QWidget* parent = nullptr);

    // Builds the entries again, reading "open_wallet" anew.
    void rebuild();
    // The entries' label keys, top to bottom.
    [[nodiscard]] QStringList entryKeys() const;
    // The entry of a label key, or null.
    [[nodiscard]] QWidget* entry(const QString& key) const;
    // The text on the right of an entry (the language or the version), empty when none.
    [[nodiscard]] QString entryValue(const QString& key) const;
    [[nodiscard]] PCSettingsUserTitle* userTitle() const { return m_user; }

private:
    QPointer<MeController> m_controller;
    PCSettingsUserTitle* m_user = nullptr;
    QWidget* m_entries = nullptr;
    QVBoxLayout* m_entryColumn = nullptr;
};

// Pane 5: the version number in one row under the title bar.
class PCVersionView final : public QWidget {
    Q_OBJECT
public:
    explicit PCVersionView(QWidget* parent = nullptr);
    [[nodiscard]] QString versionText() const;

private:
    void rebuild();

    QPointer<MeController> m_controller;
    QWidget* m_row = nullptr;
    QVBoxLayout* m_column = nullptr;
    QString m_shown;
};

// Pane 7: the title bar "build".
class PCVersionBuildView final : public QWidget {
    Q_OBJECT
public:
    explicit PCVersionBuildView(QWidget* parent = nullptr);
};

// Pane 8: the title bar of the account cancellation.
class PcCancelOutView final : public QWidget {
    Q_OBJECT
public:
    explicit PcCancelOutView(QWidget* parent = nullptr);
};

// A pane whose own widget comes with its feature: a plain page named after the pane's class.
class SettingsPanePlaceholder final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPanePlaceholder(const QString& className, QWidget* parent = nullptr);
};

// The desktop settings frame, the main page's third destination: the 396-pixel menu column, a thin
// divider and, on light grey, the ten panes, made once with the frame and kept while hidden; the pane
// shown is MeController::settingsPageIndex (none for -1 or anything outside 0 to 9).
class PCSettingsView final : public QWidget {
    Q_OBJECT
public:
    using PaneFactory = std::function<QWidget*()>;

    explicit PCSettingsView(QWidget* parent = nullptr);

    // A pane's own widget in place of its placeholder, for frames made later (its feature registers it).
    static void registerPane(SettingsPane pane, PaneFactory factory);
    // The factory registered for a pane; empty when none is.
    [[nodiscard]] static PaneFactory registeredPane(SettingsPane pane);
    // The class name of each pane, in index order.
    [[nodiscard]] static QString paneClassName(int index);

    [[nodiscard]] PCSettingsLeftView* leftView() const { return m_left; }
    [[nodiscard]] QWidget* pane(int index) const;
    // The pane on screen, null when none is.
    [[nodiscard]] QWidget* shownPane() const;

private:
    void showPane(int index);

    QPointer<MeController> m_controller;
    PCSettingsLeftView* m_left = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_empty = nullptr;
    std::array<QWidget*, kSettingsPaneCount> m_panes{};
};

} // namespace app
