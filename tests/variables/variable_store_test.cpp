/*
 * Tests reading and writing a VariableTable as a binary stream. The stream is an 8-byte header
 * holding its size and a variable count, then for each variable a 368-byte descriptor followed by
 * 16-byte key-frame records. Stored, Append and Table hand-build such streams with chosen sizes,
 * counts and truncations, so load tests can feed damaged data. RegisterClip gives each table the
 * same 13 clip variables, and Load wraps a memory stream. Loading matches records to registered
 * variables by name, replaces only their key frames and leaves the table committed.
 */
#include "variables/variable_store.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "memory_stream.h"
#include "platform/sized_block.h"
#include "variables/registrations.h"
#include "variables/variable_table.h"

namespace vellum {
namespace {

using test::PutF64;
using test::PutI32;
using test::PutU32;
using test::ReadStream;
using test::WriteStream;
using Curve = std::vector<std::pair<int, double>>;

// Lists a variable's key frames as time and value pairs so whole curves compare with EXPECT_EQ.
Curve CurveOf(const Variable& v) {
    Curve out;
    for (const KeyFrame& k : v.keys())
        out.emplace_back(k.time, k.value);
    return out;
}

// A hand-made stored variable record.
struct Stored {
    std::string name;
    Curve keys;
    double min = 0, max = 1, def = 0;
    std::uint32_t flags = 0;
    std::uint32_t id = 0;
    // block_size only changes the word written, while block_bytes decides how many descriptor
    // bytes are really written, so the two can disagree to fake a damaged or shorter descriptor.
    std::uint32_t block_size = 368; // what the size word says
    std::optional<std::int32_t> key_count =
        std::nullopt;              // what the count says, when not keys.size()
    std::size_t block_bytes = 368; // how many descriptor bytes actually follow
};

// Lays out one record: size word, key count, minimum, maximum, default, a 256-byte name padded
// with zero bytes, flags, two zero words, id and eight zero doubles, 368 bytes in all. Each key
// frame follows as a time, a zero word and a value.
void Append(std::vector<std::uint8_t>& out, const Stored& s) {
    std::vector<std::uint8_t> block;
    PutU32(block, s.block_size);
    PutI32(block, s.key_count.value_or(static_cast<std::int32_t>(s.keys.size())));
    PutF64(block, s.min);
    PutF64(block, s.max);
    PutF64(block, s.def);
    std::string name = s.name;
    name.resize(256, '\0');
    block.insert(block.end(), name.begin(), name.end());
    PutU32(block, s.flags);
    PutU32(block, 0);
    PutU32(block, 0);
    PutU32(block, s.id);
    for (int i = 0; i < 8; ++i)
        PutF64(block, 0);
    // Cuts the descriptor short or pads it with zero bytes to block_bytes, while the key frames
    // still follow in full.
    block.resize(s.block_bytes);
    out.insert(out.end(), block.begin(), block.end());
    for (const auto& [t, v] : s.keys) {
        PutI32(out, t);
        PutU32(out, 0);
        PutF64(out, v);
    }
}

// The header is the size word, 8 by default, and the variable count, by default the number of
// records; either can be overridden to fake a bad header.
std::vector<std::uint8_t> Table(const std::vector<Stored>& vars,
                                std::optional<std::int32_t> count = std::nullopt,
                                std::uint32_t header_size = 8) {
    std::vector<std::uint8_t> out;
    PutU32(out, header_size);
    PutI32(out, count.value_or(static_cast<std::int32_t>(vars.size())));
    for (const Stored& s : vars)
        Append(out, s);
    return out;
}

void RegisterClip(VariableTable& table) {
    table.register_group(kSourceRectangleVars);
    table.register_group(kDestinationRectangleVars);
    table.register_group(kEffectSwitchVars);
}

// Load reports success only when the table's loader returns 1.
bool Load(VariableTable& table, std::vector<std::uint8_t> bytes) {
    ReadStream in(std::move(bytes));
    return table.Load(in.get()) == 1;
}

TEST(VariableStore, WriteThenReadKeepsEveryKeyFrame) {
    VariableTable saved;
    RegisterClip(saved);
    // Times run from -20000 to 19960 in 40 ms steps.
    for (int i = 0; i < 1000; ++i)
        saved.set_value(45, i * 40 - 20000, std::sin(i * 0.1));
    saved.set_value(49, INT_MIN, -20.0);
    saved.set_value(49, 0, 35.5); // above the maximum: stored as set
    saved.set_value(49, INT_MAX, 20.0);
    saved.set_value(519, 300, 0.0);
    saved.commit_all();

    WriteStream out;
    ASSERT_EQ(saved.Save(out.get()), 1);
    const std::vector<std::uint8_t> bytes = out.bytes();
    // Thirteen descriptors follow the header, then 1000 + 3 + 1 key frames of 16 bytes each;
    // variables with no key frames are written too.
    EXPECT_EQ(bytes.size(), 8 + 13 * 368 + (1000 + 3 + 1) * 16u);

    VariableTable loaded;
    RegisterClip(loaded);
    loaded.set_value(46, 10, 0.7); // loading replaces the matched variables' curves
    ASSERT_TRUE(Load(loaded, bytes));
    ASSERT_EQ(loaded.count(), saved.count());
    for (int i = 0; i < saved.count(); ++i) {
        SCOPED_TRACE(saved.at(i)->name());
        // Every variable's curve must match the saved one, so 46's earlier key frame is gone,
        // replaced by its empty stored curve.
        EXPECT_EQ(CurveOf(*loaded.at(i)), CurveOf(*saved.at(i)));
    }
    EXPECT_FALSE(loaded.has_pending_changes()) << "a freshly loaded table is committed";
    // The 35.5 came back as stored but reads clamped to the maximum 20.
    EXPECT_DOUBLE_EQ(loaded.value(49, 0), 20.0);
}

// A project of hundreds of clips holds thousands of variables, most without
// key frames: those take no room for key frames when read, whatever they held
// before; the others have room for what they read.
TEST(VariableStore, VariablesReadWithoutKeyFramesKeepNoRoomForThem) {
    VariableTable saved;
    RegisterClip(saved);
    saved.set_value(45, 100, 0.25);
    saved.set_value(45, 900, 0.75);
    saved.commit_all();
    WriteStream out;
    ASSERT_EQ(saved.Save(out.get()), 1);

    VariableTable loaded;
    RegisterClip(loaded);
    loaded.set_value(46, 10, 0.7); // has room already, and keeps it
    // Capacity is taken after the edit so the test can check that the load leaves it unchanged.
    const int kept = loaded.find_by_id(46)->capacity();
    ASSERT_TRUE(Load(loaded, out.bytes()));
    for (int i = 0; i < loaded.count(); ++i) {
        const Variable& v = *loaded.at(i);
        SCOPED_TRACE(v.name());
        if (v.id() == 45) {
            EXPECT_EQ(v.key_count(), 2);
            // The key frames read need room for at least two.
            EXPECT_GE(v.capacity(), 2);
        } else if (v.id() == 46) {
            EXPECT_EQ(v.key_count(), 0);
            EXPECT_EQ(v.capacity(), kept);
        } else {
            EXPECT_EQ(v.key_count(), 0);
            // Variables that had no room and read no key frames must allocate nothing.
            EXPECT_EQ(v.capacity(), 0);
        }
    }
}

TEST(VariableStore, WritesTheDocumentedLayout) {
    VariableTable table;
    // One variable with a hold flag and one key frame at a negative time gives the smallest full
    // table to check byte by byte.
    table.register_variable("IDS_DST_L", 49, -20, 20, 0.25, kCurveRed, kNoColor, kVarHold);
    table.set_value(49, -7, 1.5);
    WriteStream out;
    ASSERT_TRUE(WriteVariableTable(out.get(), table));
    const std::vector<std::uint8_t> b = out.bytes();
    ASSERT_EQ(b.size(), 8 + 368 + 16u);
    const std::uint8_t* p = b.data();
    EXPECT_EQ(LoadU32(p), 8u);
    EXPECT_EQ(LoadI32(p + 4), 1);
    p += 8;
    EXPECT_EQ(LoadU32(p), 368u);
    EXPECT_EQ(LoadI32(p + 4), 1);
    EXPECT_EQ(LoadF64(p + 8), -20.0);
    EXPECT_EQ(LoadF64(p + 16), 20.0);
    EXPECT_EQ(LoadF64(p + 24), 0.25);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 32)), "IDS_DST_L");
    // IDS_DST_L is 9 bytes, so the rest of the 256-byte field, offsets 41 to 287, must be zero.
    for (int i = 32 + 9; i < 288; ++i)
        EXPECT_EQ(p[i], 0) << "name padding at " << i;
    EXPECT_EQ(LoadU32(p + 288), kVarHold);
    // The two words after the flags are written as zero, then the id.
    EXPECT_EQ(LoadU32(p + 292), 0u);
    EXPECT_EQ(LoadU32(p + 296), 0u);
    EXPECT_EQ(LoadU32(p + 300), 49u);
    for (int i = 304; i < 368; ++i)
        EXPECT_EQ(p[i], 0) << "reserved values at " << i;
    p += 368;
    // Each key frame is the time, a zero word and the value as a double.
    EXPECT_EQ(LoadI32(p), -7);
    EXPECT_EQ(LoadU32(p + 4), 0u);
    EXPECT_EQ(LoadF64(p + 8), 1.5);
}

TEST(VariableStore, MatchesByNameAndKeepsTheProgramsDescriptor) {
    VariableTable table;
    RegisterClip(table);
    table.set_value(47, 0, 0.6); // not in the file: keeps its key frame
    // Matching is by name without regard to case, so the record named ids_src_l, whose id is 0,
    // fills 45. Names the table does not know, and the empty name, are skipped without registering
    // anything.
    const std::vector<std::uint8_t> bytes = Table({
        {"IDS_NO_SUCH_VARIABLE", {{0, 1.0}, {10, 2.0}, {20, 3.0}}},
        {"ids_src_l", {{100, 0.1}, {200, 0.2}}},
        // Different bounds, default and flags (single value, hold): only the
        // key frames count.
        {"IDS_SRC_T", {{0, 0.0}, {1000, 50.0}}, -100, 100, 9, kVarSingle | kVarHold, 46},
        // The program's switch keeps one value: it ends with one key frame.
        {"IDS_EFFECT_ENABLE", {{100, 1.0}, {200, 0.0}, {300, 1.0}, {400, 0.0}}},
        {"", {{5, 0.5}}},
    });
    ASSERT_TRUE(Load(table, bytes));

    EXPECT_EQ(CurveOf(*table.find_by_id(45)), (Curve{{100, 0.1}, {200, 0.2}}));
    const Variable* src_t = table.find_by_id(46);
    EXPECT_EQ(CurveOf(*src_t), (Curve{{0, 0.0}, {1000, 50.0}}));
    // The program's 0..1 bounds, default 0 and flags stay; the file's -100..100, default 9 and
    // flags are ignored.
    EXPECT_EQ(src_t->minimum(), 0);
    EXPECT_EQ(src_t->maximum(), 1);
    EXPECT_EQ(src_t->default_value(), 0);
    EXPECT_EQ(src_t->flags(), 0u);
    EXPECT_DOUBLE_EQ(src_t->value_at(10), 0.5) << "interpolated, then clamped to 0..1";
    // Only one key frame survives for the single-value switch, at time 100.
    EXPECT_EQ(CurveOf(*table.find_by_id(519)), (Curve{{100, 0.0}}));
    // Variables that have no record in the file keep their key frames.
    EXPECT_EQ(CurveOf(*table.find_by_id(47)), (Curve{{0, 0.6}}));
    EXPECT_EQ(table.count(), 13) << "nothing registered by loading";
    EXPECT_FALSE(table.has_pending_changes());
}

TEST(VariableStore, AcceptsShorterBlocks) {
    VariableTable table;
    RegisterClip(table);
    // A descriptor cut after its name: flags, id and the reserved values read
    // as zero.
    Stored short_block{"IDS_SRC_L", {{0, 0.25}}};
    // A block size of 288 covers only the fields up to the end of the name, and the key frame
    // right after those 288 bytes is still found.
    short_block.block_size = 288;
    short_block.block_bytes = 288;
    ASSERT_TRUE(Load(table, Table({short_block})));
    EXPECT_EQ(CurveOf(*table.find_by_id(45)), (Curve{{0, 0.25}}));

    // A header holding only its size word: no variables.
    std::vector<std::uint8_t> bare;
    // A header size of 4 stops before the count, which loads as zero variables.
    PutU32(bare, 4);
    EXPECT_TRUE(Load(table, bare));
}

TEST(VariableStore, ReadsUnsortedDuplicateAndNonNumericKeyFramesSafely) {
    VariableTable table;
    RegisterClip(table);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    ASSERT_TRUE(Load(
        table, Table({{"IDS_DST_L", {{300, 3.0}, {100, 1.0}, {300, 4.0}, {50, nan}, {60, inf}}},
                      {"IDS_DST_T", {{0, 1.0}}}})));
    // Key frames are sorted by time, the later of the two at 300 wins, and the NaN and infinite
    // values are dropped. The next variable still reads, so every record was consumed.
    EXPECT_EQ(CurveOf(*table.find_by_id(49)), (Curve{{100, 1.0}, {300, 4.0}}));
    EXPECT_EQ(CurveOf(*table.find_by_id(50)), (Curve{{0, 1.0}}));
}

TEST(VariableStore, DamagedTablesFailCleanly) {
    const Stored good{"IDS_SRC_L", {{0, 0.5}}};
    auto with = [](Stored s, auto change) {
        change(s);
        return s;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool first_variable_loaded;
    };
    // first_variable_loaded says whether the good first record is applied before the damage is
    // met. A bad header or a negative count fails before any variable is read. The other cases
    // damage the count or a second record that reuses the name IDS_SRC_L, whose failure must not
    // replace the one key frame loaded just before.
    std::vector<Case> cases = {
        {"empty stream", {}, false},
        {"header longer than 8", Table({good}, std::nullopt, 12), false},
        {"header size below its own size word", Table({good}, std::nullopt, 2), false},
        {"negative variable count", Table({good}, -1'000), false},
        {"two billion variables", Table({good}, 2'000'000'000), true},
        {"block longer than 368", Table({good, with(good, [](Stored& s) { s.block_size = 400; })}),
         true},
        {"block size zero", Table({good, with(good, [](Stored& s) { s.block_size = 0; })}), true},
        {"negative key count", Table({good, with(good, [](Stored& s) { s.key_count = -5; })}),
         true},
        {"key count beyond the stream",
         Table({good, with(good, [](Stored& s) { s.key_count = 2'000'000'000; })}), true},
        {"key count one more than present",
         Table({good, with(good, [](Stored& s) { s.key_count = 2; })}), true},
        {"descriptor cut short",
         Table({good, with(good,
                           [](Stored& s) {
                               s.block_bytes = 100;
                               s.keys.clear();
                           })}),
         true},
    };
    // A key-frame record cut in the middle.
    std::vector<std::uint8_t> cut = Table({good, {"IDS_SRC_T", {{0, 0.1}, {10, 0.2}}}});
    // Dropping 5 bytes cuts into the last key frame's value.
    cut.resize(cut.size() - 5);
    cases.push_back({"key frame cut short", cut, true});

    for (const Case& c : cases) {
        VariableTable table;
        RegisterClip(table);
        // 46 gets a key frame before loading so the test can show that a failed load leaves it
        // intact, including when the cut record is IDS_SRC_T, variable 46.
        table.set_value(46, 0, 0.9);
        EXPECT_FALSE(Load(table, c.bytes)) << c.what;
        EXPECT_EQ(table.find_by_id(45)->key_count(), c.first_variable_loaded ? 1 : 0) << c.what;
        EXPECT_EQ(CurveOf(*table.find_by_id(46)), (Curve{{0, 0.9}}))
            << c.what << ": a damaged record changes nothing live";
        // A failed load leaves nothing pending either.
        EXPECT_FALSE(table.has_pending_changes()) << c.what;
    }
}

// A pipe cannot tell how much is left: the count is believed only as far as
// records actually arrive.
TEST(VariableStore, AbsurdCountsOnAStreamThatCannotSeek) {
    // The record holds two key frames but claims two billion.
    Stored liar{"IDS_SRC_L", {{0, 0.1}, {10, 0.2}}};
    liar.key_count = 2'000'000'000;
    const std::vector<std::uint8_t> bytes = Table({liar});
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The table is small and written in full before any read; closing the write end lets the
    // reader see end of file.
    ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fds[1]);
    std::FILE* in = fdopen(fds[0], "rb");
    ASSERT_NE(in, nullptr);
    // BytesLeft reports -1 when the stream cannot tell its remaining size.
    EXPECT_EQ(BytesLeft(in), -1);
    VariableTable table;
    RegisterClip(table);
    // Loading fails when the data runs out, and 45 is left with no key frames.
    EXPECT_EQ(table.Load(in), 0);
    EXPECT_EQ(table.find_by_id(45)->key_count(), 0);
    std::fclose(in);
}

} // namespace
} // namespace vellum
