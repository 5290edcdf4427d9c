/*
 * Checks the reading and writing of size-prefixed blocks, the little-endian field helpers and
 * BytesLeft, using in-memory streams, a pipe and a real file. Each stored block starts with a
 * 32-bit size word that counts itself, so Block(16, 12) is a 16-byte record. The tests expect the
 * reader to accept a stored block no larger than its own array and zero whatever the record does
 * not cover. They expect it to refuse a block that is too long, a size word below 4 or of zero,
 * and a stream that ends early.
 */
#include "platform/sized_block.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <vector>

#include "../variables/memory_stream.h"
#include "scratch_folder.h"

namespace vellum {
namespace {

using test::PutU32;
using test::ReadStream;
using test::WriteStream;

// A stored block: its size word, then `content` bytes 1, 2, 3, ...
std::vector<std::uint8_t> Block(std::uint32_t size_word, std::size_t content) {
    std::vector<std::uint8_t> out;
    PutU32(out, size_word);
    for (std::size_t i = 0; i < content; ++i)
        out.push_back(static_cast<std::uint8_t>(i + 1));
    return out;
}

TEST(SizedBlock, ReadsFullShorterAndRefusesLongerBlocks) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> stream;
        bool ok;
        std::size_t content_read; // bytes behind the size word that hold data
    };
    const Case cases[] = {
        {"exact size", Block(16, 12), true, 12},
        {"shorter: tail stays zero", Block(10, 6), true, 6},
        {"only the size word", Block(4, 0), true, 0},
        {"longer than the reader knows", Block(20, 16), false, 0},
        {"size below the size word", Block(3, 12), false, 0},
        {"size zero", Block(0, 12), false, 0},
        {"stream ends inside the content", Block(16, 5), false, 5},
        {"stream ends inside the size word", {0x10, 0x00}, false, 0},
        {"empty stream", {}, false, 0},
    };
    for (const Case& c : cases) {
        ReadStream in(c.stream);
        std::array<std::uint8_t, 16> block;
        // 0xEE marks bytes the reader never touched, so a missing zero fill shows up as a
        // mismatch.
        block.fill(0xEE);
        EXPECT_EQ(ReadSizedBlock(in.get(), block), c.ok) << c.what;
        for (std::size_t i = 4; i < block.size(); ++i) {
            // Byte i holds content byte i - 3 when it was read: for "shorter", bytes 4 to 9 must
            // be 1 to 6 and bytes 10 to 15 zero.
            const std::uint8_t want = i - 4 < c.content_read ? static_cast<std::uint8_t>(i - 3) : 0;
            EXPECT_EQ(block[i], want) << c.what << " byte " << i;
        }
    }
}

TEST(SizedBlock, AShorterBlockLeavesTheStreamAtTheNextRecord) {
    std::vector<std::uint8_t> bytes = Block(8, 4);
    bytes.push_back(0xAB);
    ReadStream in(bytes);
    std::array<std::uint8_t, 32> block;
    ASSERT_TRUE(ReadSizedBlock(in.get(), block));
    // Position 8 means the reader took only the 8 bytes the size word declared, not the 32 its
    // array could hold, so the 0xAB after it is read next.
    EXPECT_EQ(in.position(), 8);
    EXPECT_EQ(std::fgetc(in.get()), 0xAB);
}

TEST(SizedBlock, WriterStoresTheProgramsSizeAndRoundTrips) {
    std::array<std::uint8_t, 12> block{};
    StoreI32(block.data() + 4, -2);
    StoreU32(block.data() + 8, 0x01020304);
    WriteStream out;
    ASSERT_TRUE(WriteSizedBlock(out.get(), block));
    const std::vector<std::uint8_t> bytes = out.bytes();
    // The writer puts the array size 12 into the size word; -2 is stored as FE FF FF FF and
    // 0x01020304 as 04 03 02 01, least significant byte first.
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{12, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1}));

    ReadStream in(bytes);
    std::array<std::uint8_t, 12> back;
    ASSERT_TRUE(ReadSizedBlock(in.get(), back));
    EXPECT_EQ(back, block);
}

TEST(SizedBlock, LittleEndianFields) {
    std::array<std::uint8_t, 8> b{};
    StoreF64(b.data(), 1.5);
    // 1.5 as an IEEE 754 double is 0x3FF8000000000000, so stored low byte first only the last two
    // bytes are nonzero.
    EXPECT_EQ(b, (std::array<std::uint8_t, 8>{0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));
    EXPECT_EQ(LoadF64(b.data()), 1.5);
    StoreI32(b.data(), -7);
    EXPECT_EQ(LoadI32(b.data()), -7);
    // The same four bytes read as unsigned give the two's complement of 7.
    EXPECT_EQ(LoadU32(b.data()), 0xFFFFFFF9u);
}

TEST(SizedBlock, BytesLeftKnowsFilesNotPipes) {
    ReadStream in(Block(4, 20));
    // 24 is the 4-byte size word plus 20 content bytes; each byte read lowers the count by one.
    EXPECT_EQ(BytesLeft(in.get()), 24);
    std::fgetc(in.get());
    EXPECT_EQ(BytesLeft(in.get()), 23);
    // The next byte is the second byte of the size word 4, which is zero.
    EXPECT_EQ(std::fgetc(in.get()), 0) << "asking does not move the stream";

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::FILE* pipe_in = fdopen(fds[0], "rb");
    // A pipe has no size to measure, and a null stream none either, so both give -1.
    EXPECT_EQ(BytesLeft(pipe_in), -1);
    std::fclose(pipe_in);
    close(fds[1]);
    EXPECT_EQ(BytesLeft(nullptr), -1);
}

// Asking must not make the stream read the file again: a project asks once
// a record. What the stream read ahead is still what it reads next, though
// the file changed on disk since.
TEST(SizedBlock, BytesLeftKeepsWhatTheStreamReadAhead) {
    testing_support::ScratchFolder folder;
    const std::string path = folder / "ahead.bin";
    // Opens with "r+b" so the rewrite overwrites in place without truncating; "wb" only creates
    // the file the first time.
    const auto fill = [&](char c) {
        std::FILE* out = std::fopen(path.c_str(), "r+b");
        if (!out)
            out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        const std::vector<char> bytes(100, c);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
        ASSERT_EQ(std::fclose(out), 0);
    };
    fill('a');
    std::FILE* in = std::fopen(path.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(std::fgetc(in), 'a');
    fill('b');
    // 100 bytes minus the one already read.
    EXPECT_EQ(BytesLeft(in), 99);
    // Still 'a', because the first fgetc filled the stdio buffer before the file was rewritten.
    EXPECT_EQ(std::fgetc(in), 'a');
    std::fclose(in);
}

} // namespace
} // namespace vellum
