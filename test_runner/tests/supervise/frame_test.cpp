// The frames between a worker and its supervisor: blocks of whole frames within
// PIPE_BUF, texts cut into pieces and joined again, the byte stream cut back
// into frames however the reads split it, and the plan and payloads.
#include "supervise/frame.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace test_runner {
namespace {

// A frame with its payload held in a string of its own, so that frames can be collected and
// compared after the reader is gone.
struct Seen {
    FrameKind kind;
    std::uint8_t part;
    std::uint32_t test;
    std::string payload;

    bool operator==(const Seen&) const = default;
};

// Every frame of the stream, fed to a reader in pieces of `step` bytes.
std::vector<Seen> frames_of(const std::string& stream, std::size_t step) {
    FrameReader reader;
    std::vector<Seen> seen;
    for (std::size_t at = 0; at < stream.size(); at += step) {
        // substr shortens the last piece to what is left, so `step` need not divide the length of
        // the stream.
        reader.feed(std::string_view(stream).substr(at, step));
        // One piece may complete several frames or none, so the reader is asked until it has no
        // whole frame left.
        while (const auto frame = reader.next())
            seen.push_back({frame->kind, frame->part, frame->test, std::string(frame->payload)});
    }
    // The stream must end at a frame's end; leftover bytes would mean a frame cut short.
    EXPECT_EQ(reader.pending(), 0U);
    return seen;
}

// Everything written to a pipe, read on a thread as it comes (a pipe holds
// less than the longest texts here).
class Pipe {
public:
    Pipe() {
        EXPECT_EQ(::pipe(fds_), 0);
        // The thread alone touches read_ until it is joined, so the string needs no lock but may
        // be looked at only after the join in drain().
        reader_ = std::thread([this] {
            char buffer[65536];
            ssize_t got = 0;
            // read gives 0 only when the write end is closed and the pipe is empty, which is what
            // ends this thread.
            while ((got = ::read(fds_[0], buffer, sizeof buffer)) > 0)
                read_.append(buffer, static_cast<std::size_t>(got));
        });
    }
    // Draining comes first because it joins the thread: destroying a std::thread that is still
    // joinable would end the program.
    ~Pipe() {
        (void)drain();
        ::close(fds_[0]);
    }
    int write_end() const { return fds_[1]; }
    // Closes the write end and gives all that was written.
    std::string drain() {
        // The descriptor is -1 once drained, so a second call, such as the destructor's, closes
        // and joins nothing and just gives the text again. The close has to come before the join,
        // or the thread would wait in read forever.
        if (fds_[1] >= 0) {
            ::close(fds_[1]);
            fds_[1] = -1;
            reader_.join();
        }
        return read_;
    }

private:
    int fds_[2] = {-1, -1};
    std::thread reader_;
    std::string read_;
};

TEST(FrameBlock, HoldsWholeFramesUpToPipeBuf) {
    FrameBlock block;
    EXPECT_TRUE(block.add(FrameKind::started, 7, "12345678"));
    EXPECT_TRUE(block.add(FrameKind::notice, 8));
    // Two headers and the 8 bytes of the first payload; the notice has no payload and is a header
    // alone.
    EXPECT_EQ(block.bytes().size(), 2 * FRAME_HEADER_SIZE + 8);
    // A payload of a whole block fits only in an empty one.
    const std::string biggest(MAX_FRAME_PAYLOAD, 'x');
    // A frame that does not fit is refused whole and leaves the block as it was, as the unchanged
    // size shows.
    EXPECT_FALSE(block.add(FrameKind::text, 7, biggest));
    EXPECT_EQ(block.bytes().size(), 2 * FRAME_HEADER_SIZE + 8);
    block.clear();
    EXPECT_TRUE(block.add(FrameKind::text, 7, biggest));
    EXPECT_EQ(block.bytes().size(), FRAME_BLOCK_SIZE);
    // The block is full to the last byte, so even a frame without a payload is refused.
    EXPECT_FALSE(block.add(FrameKind::done, NO_TEST));
    block.clear();
    // One byte over the limit fits no block, not even an empty one, and leaves it empty.
    EXPECT_FALSE(block.add(FrameKind::text, 7, biggest + "x"));
    EXPECT_TRUE(block.empty());
}

TEST(FrameBlock, SendsTextsInPiecesThatTheReaderJoins) {
    // Sizes around the block's edges, with frames already in the block.
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, MAX_FRAME_PAYLOAD - 20, MAX_FRAME_PAYLOAD,
          MAX_FRAME_PAYLOAD + 1, 3 * FRAME_BLOCK_SIZE + 5, std::size_t{100000}}) {
        std::string text(size, '\0');
        // Running through the alphabet makes a lost, doubled or misplaced piece visible in most
        // cases, which a text of one letter would not.
        for (std::size_t i = 0; i < size; ++i)
            text[i] = static_cast<char>('a' + i % 26);
        Pipe pipe;
        FrameBlock block;
        ASSERT_TRUE(block.add(FrameKind::started, 3, "12345678"));
        // A long text does not fit in one block, so add_text writes to the pipe itself as blocks
        // fill up. What is left stays in the block, together with later frames, until send().
        ASSERT_TRUE(block.add_text(pipe.write_end(), 3, TextPart::output, text));
        ASSERT_TRUE(block.add_text(pipe.write_end(), 3, TextPart::message, "why"));
        ASSERT_TRUE(block.add(FrameKind::result, 3, "r"));
        ASSERT_TRUE(block.send(pipe.write_end()));
        EXPECT_TRUE(block.empty());

        std::string output;
        std::vector<Seen> others;
        for (const Seen& seen : frames_of(pipe.drain(), 4096)) {
            EXPECT_LE(seen.payload.size(), MAX_FRAME_PAYLOAD);
            // Part 0 is TextPart::output. Its pieces are joined here, while the remaining frames
            // are kept apart to check that they arrive once and in order.
            if (seen.kind == FrameKind::text && seen.part == 0)
                output += seen.payload;
            else
                others.push_back(seen);
        }
        EXPECT_EQ(output, text) << size;
        const std::vector<Seen> expected = {
            {FrameKind::started, 0, 3, "12345678"},
            {FrameKind::text, static_cast<std::uint8_t>(TextPart::message), 3, "why"},
            {FrameKind::result, 0, 3, "r"},
        };
        EXPECT_EQ(others, expected) << size;
    }
}

TEST(FrameBlock, FailsWhenNobodyReads) {
    Pipe pipe;
    // Taken before the drain, because write_end() gives -1 afterwards.
    const int fd = pipe.write_end();
    (void)pipe.drain();  // closes the write end: sends now fail with EBADF
    FrameBlock block;
    ASSERT_TRUE(block.add(FrameKind::done, NO_TEST));
    EXPECT_FALSE(block.send(fd));
    // The text is longer than a block of PIPE_BUF bytes (4096 on Linux), so add_text has to write
    // and meets the error itself.
    EXPECT_FALSE(block.add_text(fd, 1, TextPart::output, std::string(10000, 'x')));
}

TEST(FrameReader, CutsTheStreamWhereverReadsEnd) {
    FrameBlock block;
    ASSERT_TRUE(block.add(FrameKind::hello, NO_TEST, "hash0000"));
    ASSERT_TRUE(block.add(FrameKind::started, 0, "00000002"));
    ASSERT_TRUE(block.add(FrameKind::text, 0, "out", 1));
    ASSERT_TRUE(block.add(FrameKind::done, NO_TEST));
    const std::string stream(block.bytes());
    const std::vector<Seen> expected = {
        {FrameKind::hello, 0, NO_TEST, "hash0000"},
        {FrameKind::started, 0, 0, "00000002"},
        {FrameKind::text, 1, 0, "out"},
        {FrameKind::done, 0, NO_TEST, ""},
    };
    // The step goes from one byte to the whole stream, so every position is the end of a read at
    // least once, within headers and payloads alike.
    for (std::size_t step = 1; step <= stream.size(); ++step)
        EXPECT_EQ(frames_of(stream, step), expected) << step;

    // A worker that died within a frame leaves its bytes pending.
    FrameReader reader;
    // The last frame, `done`, is only a header. Without its final 3 bytes the three frames before
    // it are whole and the rest of that header stays pending.
    reader.feed(stream.substr(0, stream.size() - 3));
    int whole = 0;
    while (reader.next())
        ++whole;
    EXPECT_EQ(whole, 3);
    EXPECT_EQ(reader.pending(), FRAME_HEADER_SIZE - 3);
}

TEST(FramePayloads, RoundTrip) {
    for (const ResultPayload result : {ResultPayload{}, ResultPayload{3, true, true, 123456789012},
                                       ResultPayload{4, false, true, 0}}) {
        char bytes[RESULT_PAYLOAD_SIZE];
        encode_result(result, bytes);
        EXPECT_EQ(decode_result({bytes, sizeof bytes}), result);
    }
    // A payload of the wrong length gives no value instead of a partly filled one.
    EXPECT_EQ(decode_result("short"), std::nullopt);
    // A missing value, 0 and 0xffffffff must each come back as they were, so absence cannot be
    // coded as one of the 32-bit values.
    for (const EndingPayload ending :
         {EndingPayload{}, EndingPayload{11, false}, EndingPayload{0, true},
          EndingPayload{std::nullopt, true}, EndingPayload{0xffffffffU, false}}) {
        char bytes[ENDING_PAYLOAD_SIZE];
        encode_ending(ending, bytes);
        EXPECT_EQ(decode_ending({bytes, sizeof bytes}), ending);
    }
    EXPECT_EQ(decode_ending(""), std::nullopt);
}

TEST(WorkerPlan, RoundTripsThroughItsHead) {
    WorkerPlan plan;
    plan.names_hash = 0x0123456789abcdefULL;
    plan.workers = 8;
    plan.first_thread_id = 41;
    plan.note_due = false;
    plan.confirm_starts = true;
    plan.first_test_earlier_tries = 3;
    // Neither sorted nor small, so the test shows that the order and all 32 bits of a test's
    // number are kept.
    plan.tests = {5, 0, 4294967294U, 2};
    const std::string bytes = encode_plan(plan);
    // The head is followed by four bytes for each test, 16 for the four here.
    ASSERT_EQ(bytes.size(), PLAN_HEAD_SIZE + 4 * plan.tests.size());
    std::uint32_t count = 0;
    // The head tells only how many tests follow. The caller has to read that many numbers and add
    // them, as the loop below does, before the plan is complete.
    std::optional<WorkerPlan> head = decode_plan_head(bytes.substr(0, PLAN_HEAD_SIZE), &count);
    ASSERT_TRUE(head.has_value());
    ASSERT_EQ(count, 4U);
    for (std::uint32_t i = 0; i < count; ++i)
        head->tests.push_back(get_u32(bytes.data() + PLAN_HEAD_SIZE + 4 * i));
    EXPECT_EQ(*head, plan);
    // Anything but a plan's head is none.
    EXPECT_EQ(decode_plan_head(encode_command(CommandKind::go_on, 1), &count), std::nullopt);
    EXPECT_EQ(decode_plan_head(bytes.substr(0, PLAN_HEAD_SIZE - 1), &count), std::nullopt);
}

TEST(WorkerCommand, IsKindAndTest) {
    const std::string command = encode_command(CommandKind::report_hung, 77);
    ASSERT_EQ(command.size(), COMMAND_SIZE);
    // The kind is the first byte and the test's number the four bytes right after it.
    EXPECT_EQ(static_cast<CommandKind>(command[0]), CommandKind::report_hung);
    EXPECT_EQ(get_u32(command.data() + 1), 77U);
}

TEST(NamesHash, ChangesWithAnyNameOrTheOrder) {
    const std::vector<TestDescriptor> list = {{.name = "a"}, {.name = "bc"}};
    const std::vector<TestDescriptor> same = {{.name = "a"}, {.name = "bc"}};
    const std::vector<TestDescriptor> swapped = {{.name = "bc"}, {.name = "a"}};
    // Joined together, the names are "abc" in both lists, so the hash must also depend on where
    // one name ends and the next begins.
    const std::vector<TestDescriptor> moved_letter = {{.name = "ab"}, {.name = "c"}};
    const std::vector<TestDescriptor> fewer = {{.name = "a"}};
    EXPECT_EQ(names_hash(list), names_hash(same));
    EXPECT_NE(names_hash(list), names_hash(swapped));
    EXPECT_NE(names_hash(list), names_hash(moved_letter));
    EXPECT_NE(names_hash(list), names_hash(fewer));
}

}  // namespace
}  // namespace test_runner
