#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <stdexcept>

namespace app {

// Thrown by a façade operation when no strategy is installed (a secondary window): "未实现" + the name.
class NotImplementedError : public std::runtime_error {
public:
    explicit NotImplementedError(const QString& operation)
        : std::runtime_error((QStringLiteral("未实现") + operation).toStdString())
    {
    }
};

// What shared code may show to the user; the full app installs one at start-up.
class CommonDialogStrategy {
public:
    virtual ~CommonDialogStrategy() = default;
    virtual void showToastError(const QString& text) = 0;
    virtual void showSuccessToast(const QString& text) = 0;
    virtual void showImSnackBar(const QString& text) = 0;
    virtual void showErrorImSnackBar(const QString& text) = 0;
    virtual void showAlertDialog(std::function<void()> confirm, const QString& buttonText, const QString& content) = 0;
    virtual void showLoadingDialog(const QString& text) = 0;
    virtual void showStopServiceAlertDialog(std::function<void()> onConfirm, const QString& timeWindow) = 0;
    // The version record as the API sends it.
    virtual void showNewVersionDialog(const nlohmann::ordered_json& version) = 0;
    // Message actions of the chat screen, given the message map.
    virtual void showForwardingChatMsg(const nlohmann::ordered_json& message) = 0;
    virtual void showSaveFile(const nlohmann::ordered_json& message) = 0;
    // The clear-history dialog for one conversation, named by its channel.
    virtual void clearHistoryMessage(const QString& channel) = 0;
};

// The process-wide façade over the installed dialog strategy.
class CommonDialog {
public:
    static CommonDialog& instance();

    void setStrategy(std::unique_ptr<CommonDialogStrategy> strategy) { m_strategy = std::move(strategy); }
    bool hasStrategy() const { return m_strategy != nullptr; }

    void showToastError(const QString& text) { strategy("showToastError").showToastError(text); }
    void showSuccessToast(const QString& text) { strategy("showSuccessToast").showSuccessToast(text); }
    void showImSnackBar(const QString& text) { strategy("showImSnackBar").showImSnackBar(text); }
    void showErrorImSnackBar(const QString& text) { strategy("showErrorImSnackBar").showErrorImSnackBar(text); }
    void showAlertDialog(std::function<void()> confirm, const QString& buttonText, const QString& content)
    {
        strategy("showAlertDialog").showAlertDialog(std::move(confirm), buttonText, content);
    }
    void showLoadingDialog(const QString& text) { strategy("showLoadingDialog").showLoadingDialog(text); }
    void showStopServiceAlertDialog(std::function<void()> onConfirm, const QString& timeWindow)
    {
        strategy("showStopServiceAlertDialog").showStopServiceAlertDialog(std::move(onConfirm), timeWindow);
    }
    void showNewVersionDialog(const nlohmann::ordered_json& version)
    {
        strategy("showNewVersionDialog").showNewVersionDialog(version);
    }
    void showForwardingChatMsg(const nlohmann::ordered_json& message)
    {
        strategy("showForwardingChatMsg").showForwardingChatMsg(message);
    }
    void showSaveFile(const nlohmann::ordered_json& message) { strategy("showSaveFile").showSaveFile(message); }
    void clearHistoryMessage(const QString& channel) { strategy("clearHistoryMessage").clearHistoryMessage(channel); }

private:
    CommonDialogStrategy& strategy(const char* operation) const
    {
        if (!m_strategy) {
            throw NotImplementedError(QString::fromLatin1(operation));
        }
        return *m_strategy;
    }

    std::unique_ptr<CommonDialogStrategy> m_strategy;
};

// Registrations only the full app makes.
class CommonFuncationStrategy {
public:
    virtual ~CommonFuncationStrategy() = default;
    virtual void initBinding() = 0;
};

class CommonFuncation {
public:
    static CommonFuncation& instance();

    void setStrategy(std::unique_ptr<CommonFuncationStrategy> strategy) { m_strategy = std::move(strategy); }
    // True inside the full app, false in a secondary window.
    bool getAppState() const { return m_strategy != nullptr; }
    void initBinding()
    {
        if (m_strategy) {
            m_strategy->initBinding();
        }
    }

private:
    std::unique_ptr<CommonFuncationStrategy> m_strategy;
};

} // namespace app
