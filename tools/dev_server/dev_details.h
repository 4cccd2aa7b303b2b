#pragma once

#include "tools/dev_server/dev_world.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace devserver {

// What the contact pages change during a run, shared by the copies of a world: friendships removed,
// friend requests sent, follows per viewer and the complaints received.
struct DevWorld::DetailsState {
    std::set<std::pair<qint64, qint64>> removedFriends; // the smaller user id first
    std::vector<FriendRequest> addedRequests;
    std::map<qint64, std::map<qint64, int>> follows; // viewer → service id → is_friend
    std::vector<Json> complaints;

    [[nodiscard]] bool isRemoved(qint64 first, qint64 second) const {
        return removedFriends.count({std::min(first, second), std::max(first, second)}) > 0;
    }
};

} // namespace devserver
