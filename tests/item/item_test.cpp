/*
 * Exercises the time, result, tree and control behaviour of UIItem and UIControl through small
 * subclasses that each override one virtual hook. RecordingRoot captures what a child forwards
 * upward. ScriptedChild logs every message and answers it with a preset ResultFlags value.
 * CountingParent and DrawingControl count AddChild and DrawContents calls. The time tests pin down
 * the mapping local = parent time - start + offset, held inside the 32-bit range. The result tests
 * show how a container turns a child's flags into capture, dirty and handled state.
 */
#include "item/item.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vellum {
namespace {

// A root that records what reaches it, the way the root clip alone shows
// status and help.
class RecordingRoot : public UIItem {
public:
    // Keeps the latest text and reports success, so a child's ShowStatus returning true shows that
    // the text reached this root.
    bool ShowStatus(std::string_view text, const Rect&) override {
        status = std::string(text);
        return true;
    }
    // Records each topic and hands it back unchanged, so the caller can check the value that
    // returns through the child.
    int ShowHelp(int topic) override {
        help.push_back(topic);
        return topic;
    }
    std::string status;
    std::vector<int> help;
};

class ScriptedChild : public UIItem {
public:
    // Logs message, x and y as one int vector and returns whatever answer holds at that moment;
    // the window and wparam are ignored.
    ResultFlags ItemMessage(MainWindow*, uint32_t message, int x, int y, WParam) override {
        seen.push_back({static_cast<int>(message), x, y});
        return answer;
    }
    ResultFlags answer = 0;
    std::vector<std::vector<int>> seen;
};

// Worked: start 1000 and offset 250 at parent time 1500 give 1500 - 1000 + 250 = 750. A parent
// time before the start gives a negative local time (500 - 2000 = -1500), not zero.
TEST(ItemTime, LocalTimeIsParentTimeMinusStartPlusOffset) {
    struct Case {
        int start, offset, parent_time, local;
    };
    const Case cases[] = {
        {1000, 0, 1500, 500}, {1000, 250, 1500, 750}, {0, 0, 0, 0}, {2000, 0, 500, -1500},
    };
    for (const Case& c : cases) {
        UIItem item;
        item.SetStart(c.start);
        // Zero-offset cases use a plain UIItem; the others need the Offsetable subclass, since
        // only it can set the offset.
        if (c.offset) {
            // Offset is only writable through the VarItem layer; emulate by a
            // subclass that exposes it.
            struct Offsetable : UIItem {
                using UIItem::set_offset_field;
            };
            Offsetable o;
            o.SetStart(c.start);
            o.set_offset_field(c.offset);
            // SetTime reports kResultHandled whether or not an offset is set.
            EXPECT_EQ(o.SetTime(c.parent_time), kResultHandled);
            EXPECT_EQ(o.time(), c.local) << "start " << c.start << " offset " << c.offset;
            continue;
        }
        EXPECT_EQ(item.SetTime(c.parent_time), kResultHandled);
        EXPECT_EQ(item.time(), c.local) << "start " << c.start;
    }
}

// Start, length and offset come from project files and may be anything in 32
// bits: the times worked out from them hold at the ends of the range instead
// of wrapping round (a wrapped time would put a clip somewhere else).
TEST(ItemTime, TimesFromExtremeFieldsHoldAtTheEndsOfTheRange) {
    // The using-declaration sits in a struct, whose members are public by default, so
    // set_offset_field becomes callable from the test.
    struct Offsetable : UIItem {
        using UIItem::set_offset_field;
    };
    constexpr int kMin = INT32_MIN;
    constexpr int kMax = INT32_MAX;
    struct Case {
        int start, length, offset, parent_time;
        int local, end;
    };
    // Traced: a kMin start at parent time 1 gives 1 - kMin, past kMax, so local time holds at
    // kMax. A kMax start with length kMax would end at kMax + kMax, held at kMax. Offset kMax
    // added to 1 also holds at kMax. kMin - kMax + kMin holds at kMin, while kMax + 10 ends at
    // kMax.
    const Case cases[] = {
        {kMin, 1, 0, 1, kMax, kMin + 1},
        {kMax, kMax, 0, -2, kMin, kMax},
        {0, 10, kMax, 1, kMax, 10},
        {kMax, 10, kMin, kMin, kMin, kMax},
        {1000, 500, 250, 1500, 750, 1500}, // ordinary times are untouched
    };
    for (const Case& c : cases) {
        Offsetable item;
        item.SetStart(c.start);
        item.SetLength(c.length);
        item.set_offset_field(c.offset);
        item.SetTime(c.parent_time);
        EXPECT_EQ(item.time(), c.local) << c.start << " " << c.offset << " " << c.parent_time;
        // LocalTimeAt works out the same mapping for a given parent time, so it agrees with the
        // time SetTime stored.
        EXPECT_EQ(item.LocalTimeAt(c.parent_time), c.local);
        EXPECT_EQ(item.End(), c.end) << c.start << "+" << c.length;
    }
    // CompareTime subtracts the other item's time from this one's and is held in range too. high
    // sits at kMax - kMin, held at kMax, and low at kMin - kMax, held at kMin, so their
    // differences hold at kMax and kMin.
    UIItem root, low, high;
    high.SetStart(kMin);
    high.SetTime(kMax);
    low.SetStart(kMax);
    low.SetTime(kMin);
    EXPECT_EQ(high.CompareTime(low), kMax);
    EXPECT_EQ(low.CompareTime(high), kMin);
    // A root with start 0 takes the parent time as its own; moving kMax - 5 forward by 100 stops
    // at kMax.
    root.SetTime(kMax - 5);
    root.MoveGlobalTime(100);
    EXPECT_EQ(root.time(), kMax);
}

// SetRange raises a negative start to 0 and a length below 1 to 1. It reports kResultChanged even
// for values already in range, and End is start plus length.
TEST(ItemTime, SetRangeClampsStartAndLength) {
    struct Case {
        int start, length, want_start, want_length;
    };
    const Case cases[] = {{-5, 0, 0, 1}, {100, 200, 100, 200}, {0, -7, 0, 1}, {3, 1, 3, 1}};
    for (const Case& c : cases) {
        UIItem item;
        EXPECT_EQ(item.SetRange(c.start, c.length), kResultChanged);
        EXPECT_EQ(item.GetStart(), c.want_start);
        EXPECT_EQ(item.GetLength(), c.want_length);
        EXPECT_EQ(item.End(), c.want_start + c.want_length);
    }
}

// SetGlobalTime and MoveGlobalTime walk the parent chain and act on the topmost item, so a leaf
// two levels down sets and shifts the root's time.
TEST(ItemTime, GlobalTimeReachesTheRoot) {
    UIItem root, mid, leaf;
    mid.set_parent(&root);
    leaf.set_parent(&mid);
    EXPECT_EQ(leaf.SetGlobalTime(600), kResultHandled);
    EXPECT_EQ(root.time(), 600);
    EXPECT_EQ(leaf.MoveGlobalTime(-50), kResultHandled);
    EXPECT_EQ(root.time(), 550);
    EXPECT_EQ(leaf.time(), 0); // only the root's SetTime runs; it alone recurses
    // CompareTime gives root time minus leaf time: 550 - 0.
    EXPECT_EQ(root.CompareTime(leaf), 550);
}

// Release and Changed each gain kResultHandled. Only Changed marks the item dirty and only Release
// drops the capture. Capture and Redraw pass through untouched, and Redraw does not mark the item
// dirty.
TEST(ItemResult, HandleResultAddsRedrawForReleaseAndChange) {
    struct Case {
        ResultFlags in, out;
        bool dirty;
    };
    const Case cases[] = {
        {0, 0, false},
        {kResultRelease, kResultRelease | kResultHandled, false},
        {kResultChanged, kResultChanged | kResultHandled, true},
        {kResultCapture, kResultCapture, false},
        {kResultRedraw, kResultRedraw, false},
    };
    for (const Case& c : cases) {
        UIItem item;
        // Cleared first so that dirty() afterwards shows only what HandleResult did.
        item.set_dirty(false);
        ScriptedChild holder;
        // A capture is set up front so the Release case can be seen clearing it.
        item.set_capture(&holder);
        EXPECT_EQ(item.HandleResult(c.in), c.out) << std::hex << c.in;
        EXPECT_EQ(item.dirty(), c.dirty);
        EXPECT_EQ(item.capture() == nullptr, (c.in & kResultRelease) != 0);
    }
}

TEST(ItemResult, DispatchToSetsAndClearsCapture) {
    UIItem container;
    container.set_dirty(false);
    ScriptedChild child;

    // A child answering kResultCapture becomes the container's capture, and the flags come back
    // unchanged.
    child.answer = kResultCapture;
    EXPECT_EQ(container.DispatchTo(&child, &child, nullptr, kMsgLButtonDown, -3, 7, 0),
              kResultCapture);
    EXPECT_EQ(container.capture(), &child);
    ASSERT_EQ(child.seen.size(), 1u);
    // The coordinates reach the child exactly as passed, negative ones included.
    EXPECT_EQ(child.seen[0], (std::vector<int>{kMsgLButtonDown, -3, 7}));

    child.answer = kResultChanged;
    // kResultChanged is treated as in HandleResult: handled is added and the container is marked
    // dirty.
    EXPECT_EQ(container.DispatchTo(&child, &child, nullptr, kMsgMouseMove, 0, 0, 0),
              kResultChanged | kResultHandled);
    EXPECT_EQ(container.capture(), &child); // neither bit: capture stays
    EXPECT_TRUE(container.dirty());

    child.answer = kResultRelease;
    EXPECT_EQ(container.DispatchTo(&child, &child, nullptr, kMsgLButtonUp, 0, 0, 0),
              kResultRelease | kResultHandled);
    // kResultRelease clears the capture that the first call set.
    EXPECT_EQ(container.capture(), nullptr);
}

// A child with no override of its own forwards status text and help topics to its root.
TEST(ItemTree, StatusAndHelpGoToTheRoot) {
    RecordingRoot root;
    UIItem child;
    child.set_parent(&root);
    EXPECT_TRUE(child.ShowStatus("hello", Rect{0, 0, 10, 10}));
    EXPECT_EQ(root.status, "hello");
    EXPECT_EQ(child.ShowHelp(467), 467);
    EXPECT_EQ(root.help, std::vector<int>{467});

    UIItem lone; // a root of its own with nowhere to show anything
    // A parentless base UIItem reports false from ShowStatus, while ShowHelp still returns the
    // topic.
    EXPECT_FALSE(lone.ShowStatus("x", Rect{0, 0, 1, 1}));
    EXPECT_EQ(lone.ShowHelp(5), 5);
}

class CountingParent : public UIItem {
public:
    // Records each child that Init offers and reports 1.
    int AddChild(UIItem* item) override {
        added.push_back(item);
        return 1;
    }
    std::vector<UIItem*> added;
};

class DrawingControl : public UIControl {
public:
    // Returns the new draw count, so Paint's result shows how many times drawing ran.
    int DrawContents(Canvas*) override { return ++draws; }
    int draws = 0;
};

// A complete Init stores the ID and parent and registers the control with its parent once. A zero
// last argument, a null parent or a null engine makes it fail.
TEST(Control, InitNeedsEveryArgument) {
    CountingParent parent;
    // Init only stores the engine and frame; stand-ins that are never touched.
    alignas(8) static char engine_storage[8], frame_storage[8];
    auto* engine = reinterpret_cast<MediaEngine*>(engine_storage);
    auto* frame = reinterpret_cast<AppFrame*>(frame_storage);

    DrawingControl control;
    EXPECT_TRUE(control.Init(&parent, engine, frame, 350, 350));
    EXPECT_TRUE(control.initialised());
    EXPECT_EQ(control.GetID(), 350);
    EXPECT_EQ(control.parent(), &parent);
    EXPECT_EQ(parent.added, std::vector<UIItem*>{&control});

    // A failed Init also clears initialised(), even after an earlier success.
    EXPECT_FALSE(control.Init(&parent, engine, frame, 350, 0));
    EXPECT_FALSE(control.initialised());
    EXPECT_FALSE(control.Init(nullptr, engine, frame, 350, 350));
    EXPECT_FALSE(control.Init(&parent, nullptr, frame, 350, 350));
    // None of the failing Init calls reach AddChild again.
    EXPECT_EQ(parent.added.size(), 1u);
}

// With the default empty rectangle, Paint returns 0 without calling DrawContents; once a rectangle
// is set, it returns DrawContents's result.
TEST(Control, PaintOnlyWithARectangle) {
    DrawingControl control;
    EXPECT_EQ(control.Paint(nullptr, {}), 0);
    EXPECT_EQ(control.draws, 0);
    control.set_rect(Rect{0, 0, 5, 5});
    EXPECT_EQ(control.Paint(nullptr, {}), 1);
    EXPECT_EQ(control.draws, 1);
}

// Verbs match in any case and with surrounding blanks. Extra words and unknown verbs are refused.
// GetType answers "UIItem" even for a UIControl.
TEST(Control, MacroCommandAnswersIdAndType) {
    struct Case {
        const char* verb;
        bool known;
        const char* answer;
    };
    const Case cases[] = {
        {"GetID", true, "350"},   {"getid", true, "350"},     {"  GetType ", true, "UIItem"},
        {"GetType x", false, ""}, {"SetTime 5", false, ""},   {"", false, ""},
    };
    UIControl control;
    control.SetID(350);
    for (const Case& c : cases) {
        // Preset to "stale" to show that MacroCommand overwrites the result on refusal too,
        // leaving it empty.
        std::string result = "stale";
        EXPECT_EQ(control.MacroCommand(c.verb, &result), c.known) << c.verb;
        EXPECT_EQ(result, c.answer) << c.verb;
    }
    // A plain control finds no object by name.
    EXPECT_EQ(control.FindObject("anything"), nullptr);
}

} // namespace
} // namespace vellum
