// The engine contract over the program's engine and a real media server.
#include "tests/rtc_engine/engine_contract_cases.h"
#include "tests/rtc_media/program_backend.h"

namespace rtc_contract {

INSTANTIATE_TEST_SUITE_P(Program, RtcEngineContract,
                         ::testing::Values(BackendMaker{
                             QStringLiteral("Program"),
                             [] { return std::make_unique<rtc_media::ProgramBackend>(); }}),
                         backendName);

} // namespace rtc_contract
