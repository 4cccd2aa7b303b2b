#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace framework {
class Navigator;
}

namespace app {
namespace newer {
class MyButton;
}

class ChangeNickNameController;
class Changeimcontroller;
class MeController;

class PCCommonFormField;
class PersonalInforController;

// Opens the avatar pane in the desktop personal information pane's navigator; false when there is none.
bool openAvatarPaneInPersonalInfo();

// One row of the desktop profile panel: a 44-pixel violet (or red) tile with its white icon, the label, the
// right side and an arrow, on a white rounded card 54 high; a tap runs onTap.
class PCProfileRow final : public QWidget {
    Q_OBJECT
public:
    PCProfileRow(const QString& icon, const QString& label, QWidget* right, std::function<void()> onTap,
                 bool red = false, QWidget* parent = nullptr);
    [[nodiscard]] QWidget* tapArea() const { return m_tap; }
    [[nodiscard]] QString label() const { return m_label; }

private:
    QWidget* m_tap = nullptr;
    QString m_label;
};

// The personal information panel: the title bar "info" and the five rows (avatar, nickname, IM number,
// sign-out, clear cache).
class PCPersonalInfoPanel final : public QWidget {
    Q_OBJECT
public:
    explicit PCPersonalInfoPanel(QWidget* parent = nullptr);
    [[nodiscard]] PCProfileRow* row(const QString& labelKey) const;
    [[nodiscard]] QStringList rowLabels() const;

private:
    void rebuildRows();

    QPointer<MeController> m_me;
    QPointer<PersonalInforController> m_controller;
    QVBoxLayout* m_rows = nullptr;
    QList<PCProfileRow*> m_rowList;
};

// Pane 0 of the desktop settings frame: its own navigator (id 1001) starting at the panel, into which the
// avatar, nickname and IM number panes are pushed without transition.
class PCPersonalInfoView final : public QWidget {
    Q_OBJECT
public:
    explicit PCPersonalInfoView(QWidget* parent = nullptr);
    ~PCPersonalInfoView() override;
    [[nodiscard]] framework::Navigator* navigator() const { return m_navigator; }

    // The sign-out question; its confirm signs out through the settings home.
    void exitLogin();
    // Pushes a pane onto the inner navigator.
    void pushAvatarPane();
    void pushNickNamePane();
    void pushImPane();

private:
    QPointer<MeController> m_me;
    QPointer<PersonalInforController> m_controller;
    framework::Navigator* m_navigator = nullptr;
};

// The avatar pane: the title bar "avatar" with its back arrow and the avatar row, which picks a new picture.
class PCPersonalInfoAvatarView final : public QWidget {
    Q_OBJECT
public:
    explicit PCPersonalInfoAvatarView(QWidget* parent = nullptr);
    [[nodiscard]] PCProfileRow* avatarRow() const { return m_row; }

private:
    void rebuild();

    QPointer<MeController> m_me;
    QPointer<PersonalInforController> m_controller;
    QVBoxLayout* m_column = nullptr;
    PCProfileRow* m_row = nullptr;
};

// The nickname pane: a 53-pixel field of at most 16 characters and "complete".
class PCChangeNickNameView final : public QWidget {
    Q_OBJECT
public:
    explicit PCChangeNickNameView(QWidget* parent = nullptr);
    [[nodiscard]] PCCommonFormField* field() const { return m_field; }
    [[nodiscard]] newer::MyButton* completeButton() const { return m_complete; }

private:
    void rebuildButton();

    QPointer<ChangeNickNameController> m_controller;
    PCCommonFormField* m_field = nullptr;
    newer::MyButton* m_complete = nullptr;
    QVBoxLayout* m_buttonSlot = nullptr;
};

// The IM number pane: a field of at most 20 characters and "complete", violet above 5 characters.
class PCChangeIMView final : public QWidget {
    Q_OBJECT
public:
    explicit PCChangeIMView(QWidget* parent = nullptr);
    [[nodiscard]] PCCommonFormField* field() const { return m_field; }
    [[nodiscard]] newer::MyButton* completeButton() const { return m_complete; }

private:
    void rebuildButton();

    QPointer<Changeimcontroller> m_controller;
    PCCommonFormField* m_field = nullptr;
    newer::MyButton* m_complete = nullptr;
    QVBoxLayout* m_buttonSlot = nullptr;
};

} // namespace app
