/*
 * Decodes a JSON map into the room's tokens and ids; the initializer follows the struct's member
 * order.
 */
#include "app/service/records/agora_token.h"

namespace app {

AgoraToken AgoraToken::fromJson(const records::Json& map) {
    records::requireMap(map, "AgoraToken");
    return AgoraToken{records::textAt(map, "token"), records::textAt(map, "share_token"),
                      records::idAt(map, "user_id"), records::idAt(map, "user_random_id")};
}

} // namespace app
