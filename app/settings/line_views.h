#pragma once

#include "app/settings/settings_choice_view.h"

#include <QPointer>

namespace app {

class MeController;
class SwitchLineController;

// "/switch-line": one row per real-time line; the stored line is checked (the first row while none is
// stored). A tap switches the real-time client to the line through the settings home.
class ZavezozorSwitchLineView final : public SettingsChoiceView {
    Q_OBJECT
public:
    explicit ZavezozorSwitchLineView(QWidget* parent = nullptr);

private:
    void rebuild();

    QPointer<SwitchLineController> m_controller;
    QPointer<MeController> m_me;
};

// Pane 4 of the desktop settings frame: the lines, the one named like the settings home's current line
// checked.
class PCSwitchLineView final : public SettingsChoiceView {
    Q_OBJECT
public:
    explicit PCSwitchLineView(QWidget* parent = nullptr);

private:
    void rebuild();

    QPointer<SwitchLineController> m_controller;
    QPointer<MeController> m_me;
};

} // namespace app
