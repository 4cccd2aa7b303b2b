#pragma once

#include <QString>

namespace fakes {

// The network that call media travel on in tests: a network namespace of the process's own, holding its
// loopback and one veth pair with the two ends on 198.18.0.1/24 (the media server's) and 198.18.0.2/24
// (the clients'). ICE agents gather no candidate on a loopback, and call media must not travel over the
// machine's own addresses; in the namespace they find host candidates on the pair while nothing they send
// can reach an address outside it. Signalling stays on 127.0.0.1 of the same namespace.
class CallNetwork {
public:
    static constexpr const char* serverAddress = "198.18.0.1";
    static constexpr const char* clientAddress = "198.18.0.2";
    static constexpr const char* serverLink = "murvel-media";
    static constexpr const char* clientLink = "murvel-client";

    // Moves the whole process into a new network namespace and sets the pair up there: as root through a
    // network namespace alone, otherwise inside a user namespace of its own. A namespace belongs to the
    // thread that makes it and to the threads it starts later, so this runs before any other thread exists: a
    // test binary calls it from a static initialiser (see enterAtStart). A process that finds itself in the
    // call network already (started by one that made it) stays there. Only the first call acts; later ones
    // answer its outcome. Empty when the namespace is ready, else why none could be made.
    static QString enter();
    // enter() for a static initialiser; always true, so it can initialise a constant.
    static bool enterAtStart();

    [[nodiscard]] static bool isReady();
    // Why the namespace could not be made (empty when it is ready or was never asked for).
    [[nodiscard]] static QString whyNot();
};

} // namespace fakes
