/*
 * Checks UndoHistory with a document holding one number, where each Set makes the change and then
 * pushes a closure that undoes it and one that redoes it. The tests cover undo and redo order, the
 * loss of redo steps after a new step, the step limit, and the clean state with its change
 * callback. A second group checks that PackBytes output round-trips through UnpackBytes and that
 * unpacking refuses foreign or truncated input.
 */
#include "platform/undo_history.h"

#include <gtest/gtest.h>

#include <vector>

namespace vellum {
namespace {

// A document of one number; each step sets it.
struct Counter {
    int value = 0;
    void Set(UndoHistory& history, int to) {
        const int from = value;
        value = to;
        // The closures capture this, so the Counter must outlive any Undo or Redo that runs them.
        history.Push("set " + std::to_string(to), [this, from] { value = from; },
                     [this, to] { value = to; });
    }
};

TEST(UndoHistory, StepsUndoAndRedoInTurnAndANewStepDropsTheRedo) {
    UndoHistory history;
    Counter doc;
    EXPECT_FALSE(history.Undo());
    doc.Set(history, 1);
    doc.Set(history, 2);
    EXPECT_EQ(doc.value, 2); // pushing does not run the edit again
    EXPECT_EQ(history.UndoText(), "set 2");
    EXPECT_TRUE(history.Undo());
    EXPECT_EQ(doc.value, 1);
    EXPECT_TRUE(history.Redo());
    EXPECT_EQ(doc.value, 2);
    EXPECT_FALSE(history.Redo());
    history.Undo();
    doc.Set(history, 7);
    EXPECT_FALSE(history.CanRedo());
    // Only "set 1" and "set 7" remain; the redo step for "set 2" was dropped.
    EXPECT_EQ(history.count(), 2);
    history.Undo();
    history.Undo();
    EXPECT_EQ(doc.value, 0);
}

TEST(UndoHistory, KeepsAtLeastAHundredStepsAndForgetsTheOldest) {
    UndoHistory history;
    EXPECT_GE(history.limit(), 100);
    Counter doc;
    for (int i = 1; i <= 150; ++i)
        doc.Set(history, i);
    EXPECT_EQ(history.count(), history.limit());
    int undone = 0;
    while (history.Undo())
        ++undone;
    EXPECT_EQ(undone, history.limit());
    // With a limit of 100, the 150 steps keep only the last 100, so undoing them all leaves 50.
    EXPECT_EQ(doc.value, 150 - history.limit());
}

TEST(UndoHistory, TheCleanStateFollowsUndoRedoAndSaving) {
    UndoHistory history;
    Counter doc;
    std::vector<bool> told;
    history.SetChangedCallback([&](bool changed) { told.push_back(changed); });
    EXPECT_TRUE(history.IsClean());
    doc.Set(history, 1);
    EXPECT_FALSE(history.IsClean());
    history.SetClean(); // saved at 1
    doc.Set(history, 2);
    history.Undo();
    EXPECT_TRUE(history.IsClean());
    history.Undo();
    EXPECT_FALSE(history.IsClean());
    history.Clear();
    EXPECT_TRUE(history.IsClean());
    EXPECT_EQ(history.count(), 0);
    // The callback fires only when the clean state flips: set 1, save, set 2, undo to the save,
    // undo past it, then Clear.
    EXPECT_EQ(told, (std::vector<bool>{true, false, true, false, true, false}));
}

} // namespace
} // namespace vellum

namespace vellum {
namespace {

TEST(PackBytes, RoundTripsAndRefusesWhatItDidNotMake) {
    std::string record(100000, '\0');
    for (std::size_t i = 0; i < record.size(); i += 997)
        record[i] = static_cast<char>(i);
    const std::string packed = PackBytes(record);
    // Only 101 of the 100000 bytes are nonzero, so the packed form must come in under 10000 bytes.
    EXPECT_LT(packed.size(), record.size() / 10);
    EXPECT_EQ(UnpackBytes(packed), record);
    EXPECT_EQ(UnpackBytes("not packed at all"), std::nullopt);
    EXPECT_EQ(UnpackBytes(packed.substr(0, packed.size() / 2)), std::nullopt);
}

} // namespace
} // namespace vellum
