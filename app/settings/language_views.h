#pragma once

#include "app/settings/settings_choice_view.h"

#include <QPointer>

namespace app {

class LanguageController;
class MeController;

// "/language": the languages the server lists, or the fixed options 1 to 4 while none has arrived.
class ZavezozorLanguageView final : public SettingsChoiceView {
    Q_OBJECT
public:
    explicit ZavezozorLanguageView(QWidget* parent = nullptr);

private:
    void rebuild();

    QPointer<LanguageController> m_controller;
    QPointer<MeController> m_me;
};

// Pane 3 of the desktop settings frame: the server's languages with their labels unchanged, or the fixed
// options 0 to 3.
class PCLanguageView final : public SettingsChoiceView {
    Q_OBJECT
public:
    explicit PCLanguageView(QWidget* parent = nullptr);

private:
    void rebuild();

    QPointer<LanguageController> m_controller;
    QPointer<MeController> m_me;
};

} // namespace app
