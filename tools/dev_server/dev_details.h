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
    // The friend-request road (dev_friend_requests.cpp): friendships made by an acceptance (the smaller
    // user id first), decided requests with their decision, requests their receiver has seen, and when each
    // request was made (ms since the epoch).
    std::set<std::pair<qint64, qint64>> addedFriends;
    std::map<qint64, int> decidedRequests;
    std::set<qint64> readRequests;
    std::map<qint64, qint64> requestTimes;

    [[nodiscard]] bool isRemoved(qint64 first, qint64 second) const {
        return removedFriends.count({std::min(first, second), std::max(first, second)}) > 0;
    }
};

} // namespace devserver
