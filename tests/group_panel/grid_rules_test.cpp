// The member grid's rules: how many tiles each viewer sees collapsed and expanded, when the expand control
// shows, and what each tile is.
#include "app/groups/group_member_grid.h"

#include <gtest/gtest.h>

namespace {

using app::GroupMemberGrid::imageLength;
using app::GroupMemberGrid::isShowMore;
using app::GroupMemberGrid::Tile;
using app::GroupMemberGrid::tileAt;
using app::GroupMemberGrid::Viewer;

TEST(GroupMemberGridRules, TilesAndTheExpandControlByViewerAndSize) {
    struct Case {
        Viewer viewer;
        int members;
        int collapsed;
        int expanded;
        bool showMore;
    };
    // Each row follows one sum: the members plus two extra tiles for privileged, one for inviting
    // and none for member, capped at 12 while collapsed. Privileged with 10 members makes exactly
    // 12, so the control stays hidden; with 11 the sum is 13, so 12 show collapsed, 13 expanded,
    // and the control appears.
    const Case cases[] = {
        {Viewer::privileged, 0, 2, 2, false},  {Viewer::privileged, 10, 12, 12, false},
        {Viewer::privileged, 11, 12, 13, true}, {Viewer::privileged, 12, 12, 14, true},
        {Viewer::privileged, 13, 12, 15, true}, {Viewer::inviting, 0, 1, 1, false},
        {Viewer::inviting, 10, 11, 11, false},  {Viewer::inviting, 11, 12, 12, false},
        {Viewer::inviting, 12, 12, 13, true},   {Viewer::inviting, 13, 12, 14, true},
        {Viewer::member, 0, 0, 0, false},       {Viewer::member, 10, 10, 10, false},
        {Viewer::member, 11, 11, 11, false},    {Viewer::member, 12, 12, 12, false},
        {Viewer::member, 13, 12, 13, true},     {Viewer::member, 200, 12, 200, true},
    };
    for (const Case& c : cases) {
        // All rows share the three expectations below, so the trace is what tells a failing row
        // apart.
        SCOPED_TRACE(testing::Message() << "viewer " << static_cast<int>(c.viewer) << ", " << c.members);
        EXPECT_EQ(imageLength(c.members, c.viewer, false), c.collapsed);
        EXPECT_EQ(imageLength(c.members, c.viewer, true), c.expanded);
        EXPECT_EQ(isShowMore(c.members, c.viewer), c.showMore);
    }
}

TEST(GroupMemberGridRules, MembersComeFirstThenTheAddAndTheRemoveTile) {
    EXPECT_EQ(tileAt(0, 3), Tile::member);
    EXPECT_EQ(tileAt(2, 3), Tile::member);
    EXPECT_EQ(tileAt(3, 3), Tile::add);
    EXPECT_EQ(tileAt(4, 3), Tile::remove);
    // tileAt compares the index with the member count and takes no viewer. With no members index 0
    // is already the add tile, just as index 3 is with three.
    EXPECT_EQ(tileAt(0, 0), Tile::add);
}

} // namespace
