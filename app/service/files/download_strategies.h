#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace app {

// How the "save" action of a message brings its file to the disk; the local path, or the empty text
// when nothing was saved.
class DownloadStrategy {
public:
    using Fraction = std::function<void(double)>;
    virtual ~DownloadStrategy() = default;
    virtual QCoro::Task<QString> downloadFile(QString url, QString fileName, Fraction progress, QString dir) = 0;
};

// Files and videos: through the file store, then a toast with the path or "save_fail".
class FileDownloadStrategy final : public DownloadStrategy {
public:
    QCoro::Task<QString> downloadFile(QString url, QString fileName, Fraction progress, QString dir) override;
};

// Pictures: the network-image cache's copy, copied out; fails with "Failed to download image" when the
// picture cannot be had.
class ImageDownloadStrategy final : public DownloadStrategy {
public:
    QCoro::Task<QString> downloadFile(QString url, QString fileName, Fraction progress, QString dir) override;
};

class FileDownloadContext final {
public:
    explicit FileDownloadContext(std::shared_ptr<DownloadStrategy> strategy = {})
        : m_strategy(std::move(strategy))
    {
    }
    void setStrategy(std::shared_ptr<DownloadStrategy> strategy) { m_strategy = std::move(strategy); }
    // Without a strategy: the empty text at once.
    QCoro::Task<QString> downloadFile(QString url, QString fileName, DownloadStrategy::Fraction progress, QString dir);

private:
    std::shared_ptr<DownloadStrategy> m_strategy;
};

} // namespace app
