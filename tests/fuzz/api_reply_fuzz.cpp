// A reply of the API server as the HTTP client hands it on: the body text decoded, then the one reply
// parser that turns it into an envelope of status 0 or a member of the app's failure family, and the
// mapping of a failed reply that reached the transport's error path.
#include "tests/fuzz/fuzz_support.h"

#include "app/service/http/api_client_provider.h"
#include "app/service/http/api_response.h"
#include "app/service/http/app_exception.h"
#include "app/service/http/base_remote_source.h"

#include <array>

namespace {

// The HTTP statuses a reply comes with; the first byte of the input picks one.
constexpr std::array<int, 14> kStatuses{200, 200, 200, 200, 404, 500, 502, 503, 401, 403, 429, 0, 302, 204};

QCoro::Task<app::RawResponse> answered(app::RawResponse reply) { co_return reply; }

struct Recorded {
    int logouts = 0;
    int stopNotices = 0;
    QString route;
};

Recorded& recorded() {
    static Recorded record;
    return record;
}

void installRecorders() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    app::setReplyActions({[] { return recorded().route; }, [](std::optional<QString>) { ++recorded().logouts; },
                          [](std::function<void()>, QString) { ++recorded().stopNotices; }});
}

app::ApiClientProvider& provider() {
    static auto* client = new app::ApiClientProvider;
    return *client;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::start();
    installRecorders();
    if (size == 0) {
        return 0;
    }
    const uint8_t selector = data[0];
    app::RawResponse reply;
    reply.statusCode = kStatuses[selector % kStatuses.size()];
    reply.request.path = QStringLiteral("/api/user/info");
    reply.body = fuzz_support::await(
                     app::ApiClientProvider::decodeReplyBody(fuzz_support::bytesOf(data + 1, size - 1)))
                     .value;
    // The logging and timing interceptors write the decoded body as text: every body must allow that.
    try {
        (void)reply.body.dump();
    } catch (const nlohmann::ordered_json::exception& error) {
        fuzz_support::fail(QStringLiteral("a decoded reply cannot be written as text: ") + QString::fromUtf8(error.what()));
    }
    recorded().route = (selector & 0x80) ? QStringLiteral("/scanlogin") : QStringLiteral("/pcmain");

    const app::ApiResponse envelope = app::ApiResponse::fromJson(reply.body);
    (void)app::ApiResponse::fromJson(envelope.toJson());

    const app::BaseRemoteSource source(provider(), [](const QString&) {});
    const app::DedicatedErrors dedicated{{90001, QStringLiteral("dedicated")}};
    try {
        const app::ApiResponse accepted = fuzz_support::await(source.callApiWithErrorParser(answered(reply), dedicated));
        if (reply.statusCode != 200 || !accepted.isSuccess()) {
            fuzz_support::fail(QStringLiteral("a failed reply was taken for a success"));
        }
    } catch (const app::BaseException& failure) {
        (void)failure.kind();
    } catch (const std::exception& failure) {
        // Callers catch the app's failure family only: anything else ends the program.
        fuzz_support::fail(QStringLiteral("a reply escaped the failure family: ") + QString::fromUtf8(failure.what()));
    }

    const app::TransportError transport(app::TransportErrorKind::badResponse, QStringLiteral("bad response"),
                                        reply.request, reply);
    const app::MappedFailure mapped = app::BaseRemoteSource::handleTransportError(transport);
    try {
        std::rethrow_exception(mapped.error);
    } catch (const app::BaseException&) {
    } catch (const std::exception& failure) {
        fuzz_support::fail(QStringLiteral("a transport failure left the failure family: ") +
                           QString::fromUtf8(failure.what()));
    }
    return 0;
}
