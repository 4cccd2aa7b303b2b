#include "tests/fakes/call_network.h"

namespace {

// The whole binary runs in the call network: the namespace is made before main starts any thread (Qt's,
// GStreamer's, the media server's child processes all come later and inherit it).
[[maybe_unused]] const bool kCallNetworkEntered = fakes::CallNetwork::enterAtStart();

} // namespace
