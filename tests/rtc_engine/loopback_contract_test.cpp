// The engine contract over the in-process loopback engine.
#include "tests/rtc_engine/engine_contract_cases.h"
#include "tests/rtc_engine/loopback_backend.h"

namespace rtc_contract {

INSTANTIATE_TEST_SUITE_P(Loopback, RtcEngineContract,
                         ::testing::Values(BackendMaker{QStringLiteral("Loopback"),
                                                        [] { return std::make_unique<rtc_loopback_tests::LoopbackBackend>(); }}),
                         backendName);

} // namespace rtc_contract
