#pragma once

#include "framework/controller.h"
#include "framework/navigator.h"

namespace app {

// The document preview page's state: nothing yet.
struct FilePreviewState {};

// The document preview page's controller.
class FilePreviewLogic final : public framework::Controller {
    Q_OBJECT
public:
    FilePreviewState state;
};

// Registers the preview page's controller when the route opens.
class FilePreviewBinding final : public framework::Binding {
public:
    void dependencies() override;
};

} // namespace app
