#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace app {

// The camera photo of the whole app: one picture of the default camera into the private temporary pictures
// folder, through the lazily loaded media library. None without a camera, without that library or when the
// capture fails.
class CameraUtil final {
public:
    static QCoro::Task<std::optional<QString>> goTakePictures();
};

} // namespace app
