/*
 * Tests VarItem, an item whose keyed parameter set sits among its children and is read at the
 * item's local time. Item registers the source and destination rectangle variables, and
 * Arrangement forwards its own local time to each VarItem child. A chain root, sub, clip therefore
 * turns one root time into nested local times. The tests cover the child list, start, offset and
 * length arithmetic, values and key frames at the current time, jumps between key frames, apply
 * and undo of pending edits, name lookup and the text macro commands.
 */
#include "variables/var_item.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <memory>
#include <string>
#include <vector>

#include "variables/registrations.h"

namespace vellum {
namespace {

// Ids of two registered variables: kSrcL reads inside 0..1 and kDstL inside -20..20, as the tests
// below show.
constexpr int kSrcL = 45;
constexpr int kDstL = 49;
constexpr ResultFlags kChangedAndHandled = kResultChanged | kResultHandled;

// A VarItem with the clip rectangles, as clips will register them.
class Item : public VarItem {
public:
    Item() {
        variables().register_group(kSourceRectangleVars);
        variables().register_group(kDestinationRectangleVars);
    }
};

// A container that passes its local time on to its children, as the root
// clip and sub arrangements do.
class Arrangement : public Item {
public:
    // Its own local time is worked out first, then handed down, so each child measures its time
    // from this container's local time; children the cast rejects are skipped.
    ResultFlags SetTime(int t) override {
        const ResultFlags flags = Item::SetTime(t);
        for (int i = 0; i < child_count(); ++i)
            if (auto* item = dynamic_cast<VarItem*>(child(i)))
                item->SetTime(time());
        // Only the container's own flags are returned; the children's results are dropped.
        return flags;
    }
    // Setting the parent link as well as listing the child lets a child's commands move the root's
    // time, which GoToNextKeyFrame and SetTime rely on below.
    void Adopt(VarItem& item) {
        item.set_parent(this);
        AddChild(&item);
    }
};

// The parameter set fills the first of 256 places. Adding an item already listed returns 1 without
// growing the list. After others[0] and others[1..254] the list holds 256, so others[255] is
// refused with 0, while others[7], already present, still returns 1.
TEST(VarItemChildren, RegisterOnceUpTo256) {
    VarItem item;
    EXPECT_EQ(item.child_count(), 1) << "the parameter set registers itself";
    EXPECT_EQ(item.child(0), &item.variables());
    std::vector<std::unique_ptr<UIItem>> others;
    for (int i = 0; i < 256; ++i)
        others.push_back(std::make_unique<UIItem>());
    EXPECT_EQ(item.AddChild(others[0].get()), 1);
    EXPECT_EQ(item.AddChild(others[0].get()), 1) << "already listed: still true";
    EXPECT_EQ(item.child_count(), 2);
    for (int i = 1; i < 255; ++i)
        EXPECT_EQ(item.AddChild(others[i].get()), 1);
    EXPECT_EQ(item.child_count(), 256);
    EXPECT_EQ(item.AddChild(others[255].get()), 0) << "the list is full";
    EXPECT_EQ(item.AddChild(others[7].get()), 1);
    EXPECT_EQ(item.child_count(), 256);
}

TEST(VarItemTime, TheParameterSetReadsAtTheItemsLocalTime) {
    struct Case {
        int start, offset, parent_time, local;
    };
    // Local time is the parent's time minus the start passed to SetStart, and SetOffset then moves
    // GetStart up by the offset. With start 1000 and offset 250, SetStart receives 750, so parent
    // time 1500 gives local 750. The linear curve from 0 at time 0 to 1 at time 1000 then reads
    // 0.75.
    const Case cases[] = {{1000, 0, 1500, 500}, {1000, 250, 1500, 750}};
    for (const Case& c : cases) {
        Item item;
        item.SetStart(c.start - c.offset);
        item.SetOffset(c.offset);
        ASSERT_EQ(item.GetStart(), c.start);
        item.variables().set_value(kSrcL, 0, 0.0);
        item.variables().set_value(kSrcL, 1000, 1.0);
        // Moving the time alone counts as handled but not as a change.
        EXPECT_EQ(item.SetTime(c.parent_time), kResultHandled);
        EXPECT_EQ(item.time(), c.local);
        EXPECT_EQ(item.variables().time(), c.local);
        double v = 0;
        ASSERT_TRUE(item.GetValue(kSrcL, &v, nullptr, nullptr));
        EXPECT_DOUBLE_EQ(v, c.local / 1000.0);
    }
}

TEST(VarItemTime, SetOffsetKeepsTheEndInPlace) {
    Item item;
    // Start 1000 and length 4000 put the end at 5000. An offset of 300 moves the start to 1300 and
    // shortens the length to 3700, so the end stays put. The offset is measured from the unshifted
    // start, so setting it back to 0 restores both.
    item.SetRange(1000, 4000);
    EXPECT_EQ(item.SetOffset(300), kResultChanged);
    EXPECT_EQ(item.GetStart(), 1300);
    EXPECT_EQ(item.GetLength(), 3700);
    EXPECT_EQ(item.End(), 5000);
    EXPECT_EQ(item.GetOffset(), 300);
    item.SetOffset(0);
    EXPECT_EQ(item.GetStart(), 1000);
    EXPECT_EQ(item.GetLength(), 4000);
    EXPECT_EQ(item.GetOffset(), 0);
}

// An offset from a project file far from the start: the start and length it
// moves hold at the ends of the 32-bit range.
TEST(VarItemTime, SetOffsetHoldsStartAndLengthAtTheEndsOfTheRange) {
    struct Case {
        int start, length, offset;
        int want_start, want_length;
    };
    // Start and length saturate at the int32 ends rather than wrap. INT32_MAX - 10 plus 1000 holds
    // at INT32_MAX, while the length 100 - 1000 fits and becomes -900. In the third case 0 +
    // INT32_MAX fits exactly and INT32_MIN - INT32_MAX holds at INT32_MIN. The offset itself is
    // kept as given.
    const Case cases[] = {
        {INT32_MAX - 10, 100, 1000, INT32_MAX, 100 - 1000},
        {INT32_MIN + 10, INT32_MAX, -1000, INT32_MIN, INT32_MAX},
        {0, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN},
    };
    for (const Case& c : cases) {
        Item item;
        item.SetStart(c.start);
        item.SetLength(c.length);
        item.SetOffset(c.offset);
        EXPECT_EQ(item.GetStart(), c.want_start) << c.start << " " << c.offset;
        EXPECT_EQ(item.GetLength(), c.want_length) << c.length << " " << c.offset;
        EXPECT_EQ(item.GetOffset(), c.offset);
    }
}

TEST(VarItemId, LivesInTheParameterSet) {
    Item item;
    // The item keeps no id of its own; both the setter and the getter go through the parameter
    // set.
    item.SetID(412);
    EXPECT_EQ(item.GetID(), 412);
    EXPECT_EQ(item.variables().GetID(), 412);
    item.variables().SetID(568);
    EXPECT_EQ(item.GetID(), 568) << "reading reads the parameter set's";
}

TEST(VarItemValues, GetAndSetAtTheCurrentTime) {
    Item item;
    item.SetTime(2000);
    double v = 0, lo = 0, hi = 0;
    // The variable has no key frames, so it reads its default 0 and reports its -20..20 bounds; an
    // unregistered id returns false.
    ASSERT_TRUE(item.GetValue(kDstL, &v, &lo, &hi));
    EXPECT_EQ(v, 0.0);
    EXPECT_EQ(lo, -20.0);
    EXPECT_EQ(hi, 20.0);
    EXPECT_FALSE(item.GetValue(4242, &v, &lo, &hi));

    // Clearing the dirty flag first shows that a successful SetValue sets it.
    item.set_dirty(false);
    EXPECT_EQ(item.SetValue(kDstL, 3.5), kChangedAndHandled);
    EXPECT_TRUE(item.dirty());
    // SetValueAt takes the value first and the id second, the reverse of SetValue; the -4 is
    // stored, and reading clamps it.
    EXPECT_EQ(item.SetValueAt(-4.0, kSrcL), kChangedAndHandled);
    EXPECT_EQ(item.variables().value(kDstL, 2000), 3.5);
    EXPECT_EQ(item.variables().value(kSrcL, 2000), 0.0) << "read clamped to 0..1";
    // SetValue made a key frame at the current time 2000, which IsKeyFrame sees; id 52 reports
    // none there.
    EXPECT_TRUE(item.IsKeyFrame(kDstL));
    EXPECT_FALSE(item.IsKeyFrame(52));
    // A failed set returns no flags and leaves the current variable at the last one set, kSrcL.
    EXPECT_EQ(item.SetValue(4242, 1.0), 0u);
    EXPECT_EQ(item.variables().current_variable_id(), kSrcL);
}

TEST(VarItemKeyFrames, DeletionsNeedAKeyFrameAtTheCurrentTime) {
    enum Op { kDelete, kBefore, kAfter };
    struct Case {
        Op op;
        int now, id;
        ResultFlags result;
        std::vector<int> times_left;
    };
    // Key frames sit at 100, 200 and 300, and every operation needs a key frame at the current
    // time. At 250 or 150 there is none, so nothing is removed and no flags come back, even though
    // 100 lies before 150. Deleting before 200 drops 100 and keeps 200; deleting after 300 finds
    // nothing to drop yet still reports a change.
    const Case cases[] = {
        {kDelete, 200, kSrcL, kChangedAndHandled, {100, 300}},
        {kDelete, 250, kSrcL, 0, {100, 200, 300}},
        {kBefore, 200, kSrcL, kChangedAndHandled, {200, 300}},
        {kBefore, 150, kSrcL, 0, {100, 200, 300}},
        {kAfter, 200, kSrcL, kChangedAndHandled, {100, 200}},
        {kAfter, 300, kSrcL, kChangedAndHandled, {100, 200, 300}}, // nothing after it
        {kDelete, 200, 4242, 0, {100, 200, 300}},
    };
    for (const Case& c : cases) {
        Item item;
        for (int t : {100, 200, 300})
            item.variables().set_value(kSrcL, t, 0.5);
        item.SetTime(c.now);
        const ResultFlags got = c.op == kDelete   ? item.DeleteKeyFrame(c.id)
                                : c.op == kBefore ? item.DeletePreviousValues(c.id)
                                                  : item.DeleteFollowingValues(c.id);
        EXPECT_EQ(got, c.result) << "op " << c.op << " at " << c.now;
        std::vector<int> times;
        for (const KeyFrame& k : item.variables().find_by_id(kSrcL)->keys())
            times.push_back(k.time);
        EXPECT_EQ(times, c.times_left) << "op " << c.op << " at " << c.now;
    }
}

TEST(VarItemKeyFrames, GoToMovesTheGlobalTime) {
    Arrangement root;
    Item clip;
    root.Adopt(clip);
    clip.SetStart(1000);
    clip.variables().set_value(kSrcL, 2000, 0.2);
    clip.variables().set_value(kSrcL, 4000, 0.4);
    root.SetTime(2500); // clip at 1500
    ASSERT_EQ(clip.time(), 1500);

    // The clip starts at 1000 under the root, so clip time is root time minus 1000. Jumping from
    // clip time 1500 to the key frame at 2000 sets the root to 3000. Past the last key frame,
    // before the first, or for an unknown id, the call returns 0 and the times stay.
    EXPECT_EQ(clip.GoToNextKeyFrame(kSrcL), kResultHandled);
    EXPECT_EQ(root.time(), 3000);
    EXPECT_EQ(clip.time(), 2000);
    EXPECT_EQ(clip.GoToNextKeyFrame(kSrcL), kResultHandled);
    EXPECT_EQ(clip.time(), 4000);
    EXPECT_EQ(clip.GoToNextKeyFrame(kSrcL), 0u) << "none after the last";
    EXPECT_EQ(clip.time(), 4000);
    EXPECT_EQ(clip.GoToPreviousKeyFrame(kSrcL), kResultHandled);
    EXPECT_EQ(clip.time(), 2000);
    EXPECT_EQ(clip.GoToPreviousKeyFrame(kSrcL), 0u);
    EXPECT_EQ(clip.GoToNextKeyFrame(4242), 0u);
    EXPECT_EQ(root.time(), 3000);
}

TEST(VarItemEditStep, ApplyUndoAndPendingChanges) {
    Item item;
    item.SetTime(100);
    EXPECT_FALSE(item.HasPendingChanges());
    // With nothing edited, Apply returns no flags.
    EXPECT_EQ(item.Apply(), 0u);

    item.SetValue(kSrcL, 0.25);
    EXPECT_TRUE(item.HasPendingChanges());
    EXPECT_EQ(item.Apply(), kResultChanged);
    EXPECT_FALSE(item.HasPendingChanges());

    item.SetValue(kSrcL, 0.75);
    item.DeleteKeyFrame(kSrcL);
    item.SetValue(kDstL, 5);
    // Undo drops every edit since the last Apply across all variables. On kSrcL that is the 0.75
    // key and its deletion, and on kDstL the new key. kSrcL is left at the applied 0.25 and kDstL
    // with no key frames.
    EXPECT_EQ(item.Undo(), kResultChanged);
    EXPECT_FALSE(item.HasPendingChanges());
    EXPECT_DOUBLE_EQ(item.variables().value(kSrcL), 0.25);
    EXPECT_EQ(item.variables().find_by_id(kDstL)->key_count(), 0);

    // The panel's saved values take part in both.
    item.panel().current.values[2] = 7;
    // The panel's current values are compared with its saved copy. Undo copies saved over current,
    // putting index 2 back to 0, and Apply copies current into saved.
    EXPECT_TRUE(item.HasPendingChanges());
    EXPECT_EQ(item.Undo(), kResultChanged);
    EXPECT_EQ(item.panel().current.values[2], 0);
    item.panel().current.values[5] = 3;
    EXPECT_EQ(item.Apply(), kResultChanged);
    EXPECT_EQ(item.panel().saved.values[5], 3);
    EXPECT_FALSE(item.HasPendingChanges());
}

TEST(VarItemNames, FindObjectResolvesItselfChildrenAndVariables) {
    Item item;
    UIControl button;
    button.SetID(777);
    item.AddChild(&button);
    UIControl shadowing; // a child whose id is also a variable's
    shadowing.SetID(kDstL);
    item.AddChild(&shadowing);
    const Variable* src_l = item.variables().find_by_id(kSrcL);

    struct Case {
        const char* name;
        const UIItem* want;
    };
    // "." is the item itself. A number, with at most one leading #, is matched against child ids
    // first and then variable ids, so 49 finds the shadowing control. A name matches a variable
    // without regard to case, with or without its IDS_ prefix. An empty name, id 0, a bare prefix,
    // a partial name, trailing text, a double # and a number past the 32-bit range all find
    // nothing.
    const Case cases[] = {
        {".", &item},
        {"", nullptr},
        {"777", &button},
        {"#777", &button},
        {"IDS_SRC_L", src_l},
        {"ids_src_l", src_l},
        {"SRC_L", src_l},
        {"src_l", src_l},
        {"45", src_l},
        {"#45", src_l},
        {"49", &shadowing}, // children come before variables
        {"0", nullptr},
        {"IDS_", nullptr},
        {"SRC", nullptr},
        {"45x", nullptr},
        {"##45", nullptr},
        {"99999999999999", nullptr},
        {"nothing here", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(item.FindObject(c.name), c.want) << '"' << c.name << '"';
}

TEST(VarItemCommands, TimeVerbsInSeconds) {
    Item item;
    item.SetRange(1000, 4000);
    item.SetOffset(250); // start 1250, length 3750
    item.SetTime(2000);  // local 1000
    struct Case {
        const char* verb;
        bool ok;
        const char* result;
    };
    // Times come back in seconds with six decimals: local time 1000 reads 1.000000, then start
    // 1250, length 3750 and offset 250, while GetID prints a plain integer. Verbs match without
    // regard to case. A Get verb with an argument, SetTime without a number and an unknown verb
    // all fail, and failure leaves the result empty.
    const Case cases[] = {
        {"GetTime", true, "1.000000"},
        {"gettime", true, "1.000000"},
        {"GetPosition", true, "1.250000"},
        {"GetSize", true, "3.750000"},
        {"GetOffset", true, "0.250000"},
        {"GetID", true, "0"},
        {"GetType", true, "UIItem"},
        {"GetTime now", false, ""},
        {"SetTime", false, ""},
        {"SetTime soon", false, ""},
        {"Play", false, ""},
    };
    for (const Case& c : cases) {
        // Starting from non-empty text shows that every call, failing or not, rewrites the result.
        std::string result = "stale";
        EXPECT_EQ(item.MacroCommand(c.verb, &result), c.ok) << c.verb;
        EXPECT_EQ(result, c.result) << c.verb;
    }
}

TEST(VarItemCommands, SetTimeGivesTheItemThatLocalTime) {
    // Two levels deep, with offsets on the way: the root's time is chosen so
    // that the item's own local time becomes the one asked for.
    Arrangement root, sub;
    Item clip;
    root.Adopt(sub);
    sub.Adopt(clip);
    sub.SetStart(4000);
    sub.SetOffset(500); // start 4500
    clip.SetStart(1000);
    clip.SetOffset(250); // start 1250
    // Each level's local time is its parent's minus the start passed to SetStart, so the clip's
    // time is the root's minus 5000; at root 0 the clip is at -5000.
    root.SetTime(0);
    const int before = clip.time();

    std::string result;
    // To give the clip 2500 the root moves to 7500; the answer is the clip's time before the move.
    ASSERT_TRUE(clip.MacroCommand("SetTime 2.5", &result));
    char want[32];
    std::snprintf(want, sizeof want, "%f", before / 1000.0);
    EXPECT_EQ(result, want) << "answers the time before the change";
    EXPECT_EQ(clip.time(), 2500);
    // Negative times work the same way: -1500 puts the root at 3500.
    ASSERT_TRUE(clip.MacroCommand("SetTime -1.5", &result));
    EXPECT_EQ(result, "2.500000");
    EXPECT_EQ(clip.time(), -1500);
    // 1e30 seconds is beyond any int time, and the command must still succeed.
    ASSERT_TRUE(clip.MacroCommand("SetTime 1e30", &result)) << "far away, but no overflow";
}

} // namespace
} // namespace vellum
