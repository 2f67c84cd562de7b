// What a worker and its supervisor tell each other: every record that crosses,
// with every field set, comes back as it went; bytes that are not a record are
// refused; messages of any size go out in frames within PIPE_BUF and come back
// whole however the reads cut the stream and whatever frames of others lie
// between their pieces.
#include "supervise/worker_messages.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace test_runner {
namespace {

using std::chrono::milliseconds;

RaisedFailure raised(const std::string& tag) {
    return RaisedFailure{"message " + tag, "text " + tag + "\n", 17,
                         "check failed at " + tag + "\n"};
}

FailedTry failed_try(const std::string& tag) {
    return FailedTry{TestResult::failed_with_message("why " + tag), "output " + tag,
                     milliseconds(23), raised(tag)};
}

// A completed test with every field set (but the descriptor, which stays behind).
CompletedTest every_field() {
    CompletedTest test;
    test.desc = {.name = "stays behind"};
    test.result = {TestStatus::ignored, "not for ignored, but it crosses", "the reason"};
    test.exec_time = milliseconds(5);
    test.output = std::string("bytes \0 \xff of any kind\n", 22);
    test.measured_time = milliseconds(6);
    test.raised = raised("last");
    test.earlier_tries = {failed_try("one"), failed_try("two")};
    test.properties = {{"rows", "12"}, {std::string("\0 \xff", 3), ""}};
    return test;
}

// What crosses of a completed test.
void expect_same(const CompletedTest& got, const CompletedTest& sent) {
    EXPECT_EQ(got.result, sent.result);
    EXPECT_EQ(got.exec_time, sent.exec_time);
    EXPECT_EQ(got.output, sent.output);
    EXPECT_EQ(got.measured_time, sent.measured_time);
    EXPECT_EQ(got.raised, sent.raised);
    EXPECT_EQ(got.earlier_tries, sent.earlier_tries);
    EXPECT_EQ(got.properties, sent.properties);
    // Each end takes the descriptor from the program's list.
    EXPECT_EQ(got.desc.name, "");
}

template <class Record>
std::optional<Record> round_trip(const Record& record) {
    std::string bytes;
    wire::encode(record, bytes);
    return wire::decode<Record>(bytes);
}

TEST(WorkerMessages, EveryRecordComesBackWithEveryField) {
    const ResultMessage result{every_field(), true};
    const std::optional<ResultMessage> got = round_trip(result);
    ASSERT_TRUE(got.has_value());
    expect_same(got->test, result.test);
    EXPECT_TRUE(got->note_due);

    const FailedTry failed = failed_try("alone");
    EXPECT_EQ(round_trip(failed), failed);

    const TryStart start{3, milliseconds(44), 0x0102030405060708ULL};
    EXPECT_EQ(round_trip(start), start);

    WorkerPlan plan;
    plan.names_hash = 0x0123456789abcdefULL;
    plan.threads = 8;
    plan.first_thread_id = 41;
    plan.note_due = false;
    plan.confirm_starts = true;
    PlanEntry carried;
    carried.test = 4294967294U;
    carried.carried = CarriedTest{};
    carried.carried->tries = {2, milliseconds(9), true, true, {failed_try("carried")}};
    carried.carried->ended_try = every_field();
    plan.tests = {{5, std::nullopt}, std::move(carried), {0, std::nullopt}};
    const std::optional<WorkerPlan> plan_back = round_trip(plan);
    ASSERT_TRUE(plan_back.has_value());
    EXPECT_EQ(plan_back->names_hash, plan.names_hash);
    EXPECT_EQ(plan_back->threads, 8U);
    EXPECT_EQ(plan_back->first_thread_id, 41U);
    EXPECT_FALSE(plan_back->note_due);
    EXPECT_TRUE(plan_back->confirm_starts);
    ASSERT_EQ(plan_back->tests.size(), 3U);
    EXPECT_EQ(plan_back->tests[0].test, 5U);
    EXPECT_FALSE(plan_back->tests[0].carried.has_value());
    EXPECT_EQ(plan_back->tests[1].test, 4294967294U);
    ASSERT_TRUE(plan_back->tests[1].carried.has_value());
    EXPECT_EQ(plan_back->tests[1].carried->tries, plan.tests[1].carried->tries);
    ASSERT_TRUE(plan_back->tests[1].carried->ended_try.has_value());
    expect_same(*plan_back->tests[1].carried->ended_try, *plan.tests[1].carried->ended_try);

    const Hello hello{1, 2, 3, -4};
    const std::optional<Hello> hello_back = round_trip(hello);
    ASSERT_TRUE(hello_back.has_value());
    EXPECT_EQ(hello_back->names_hash, 1U);
    EXPECT_EQ(hello_back->program_device, 2U);
    EXPECT_EQ(hello_back->program_inode, 3U);
    EXPECT_EQ(hello_back->program_mtime_ns, -4);

    for (const Ending& ending :
         {Ending{11, true}, Ending{std::nullopt, true}, Ending{0xffffffffU, false}}) {
        const std::optional<Ending> back = round_trip(ending);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->value, ending.value);
        EXPECT_EQ(back->note_due, ending.note_due);
    }
    const std::optional<Done> done = round_trip(Done{true, true});
    ASSERT_TRUE(done.has_value());
    EXPECT_TRUE(done->stopped);
    EXPECT_TRUE(done->note_due);
    const std::optional<Command> command = round_trip(Command{CommandKind::report_hung, 77});
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(command->kind, CommandKind::report_hung);
    EXPECT_EQ(command->test, 77U);
}

// A handler encodes an ending into its stack: the largest fits.
TEST(WorkerMessages, AnEndingFitsItsFixedBuffer) {
    char bytes[ENDING_SIZE];
    wire::Writer writer(bytes, sizeof bytes);
    wire::put(writer, Ending{0xffffffffU, true});
    EXPECT_TRUE(writer.ok());
    EXPECT_EQ(writer.size(), ENDING_SIZE);
    wire::Writer small(bytes, ENDING_SIZE - 1);
    wire::put(small, Ending{0xffffffffU, true});
    EXPECT_FALSE(small.ok());
}

// Bytes cut short anywhere, with bytes to spare, or with a value out of its
// range are no record: decoding never reads past the end.
TEST(WorkerMessages, BytesThatAreNotARecordAreRefused) {
    std::string bytes;
    wire::encode(ResultMessage{every_field(), true}, bytes);
    for (std::size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(wire::decode<ResultMessage>(bytes.substr(0, size)).has_value()) << size;
    EXPECT_FALSE(wire::decode<ResultMessage>(bytes + "x").has_value());

    // The status first: one past the last value, and a bool that is neither 0 nor 1.
    std::string status_out_of_range = bytes;
    const int last = static_cast<int>(TestStatus::time_limit_exceeded) + 1;
    std::memcpy(status_out_of_range.data(), &last, sizeof last);
    EXPECT_FALSE(wire::decode<ResultMessage>(status_out_of_range).has_value());
    std::string bad_flag;
    wire::encode(Done{true, false}, bad_flag);
    bad_flag[0] = 2;
    EXPECT_FALSE(wire::decode<Done>(bad_flag).has_value());
    // A length beyond the bytes left.
    std::string long_text;
    wire::encode(std::string("abc"), long_text);
    long_text[0] = 100;
    EXPECT_FALSE(wire::decode<std::string>(long_text).has_value());
}

// Everything written to a pipe, read on a thread as it comes (a pipe holds
// less than the longest messages here).
class Pipe {
public:
    Pipe() {
        EXPECT_EQ(::pipe(fds_), 0);
        reader_ = std::thread([this] {
            char buffer[65536];
            ssize_t got = 0;
            while ((got = ::read(fds_[0], buffer, sizeof buffer)) > 0)
                read_.append(buffer, static_cast<std::size_t>(got));
        });
    }
    ~Pipe() {
        (void)drain();
        ::close(fds_[0]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    int write_end() const { return fds_[1]; }
    // Closes the write end and gives all that was written.
    std::string drain() {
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

struct Seen {
    MessageKind kind;
    std::uint32_t test;
    std::string body;

    bool operator==(const Seen&) const = default;
};

// Every message of the stream, fed to a reader in pieces of `step` bytes.
std::vector<Seen> messages_of(const std::string& stream, std::size_t step) {
    MessageReader reader;
    std::vector<Seen> seen;
    for (std::size_t at = 0; at < stream.size(); at += step) {
        reader.feed(std::string_view(stream).substr(at, step));
        while (const auto message = reader.next())
            seen.push_back({message->kind, message->test, std::string(message->body)});
    }
    EXPECT_EQ(reader.pending(), 0U);
    return seen;
}

std::string text_of(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('a' + i % 26);
    return text;
}

TEST(FrameBlock, HoldsWholeFramesUpToPipeBuf) {
    FrameBlock block;
    EXPECT_TRUE(block.add(MessageKind::try_start, 7, "12345678"));
    EXPECT_TRUE(block.add(MessageKind::notice, 8));
    EXPECT_EQ(block.bytes().size(), 2 * FRAME_HEADER_SIZE + 8);
    // A frame of a whole block fits only in an empty one.
    const std::string biggest(MAX_FRAME_PAYLOAD, 'x');
    EXPECT_FALSE(block.add(MessageKind::crash_output, 7, biggest));
    block.clear();
    EXPECT_TRUE(block.add(MessageKind::crash_output, 7, biggest));
    EXPECT_EQ(block.bytes().size(), FRAME_BLOCK_SIZE);
    EXPECT_FALSE(block.add(MessageKind::done, NO_TEST));
    block.clear();
    EXPECT_FALSE(block.add(MessageKind::crash_output, 7, biggest + "x"));
    EXPECT_TRUE(block.empty());
}

TEST(FrameBlock, SendsMessagesInPiecesThatTheReaderJoins) {
    // Sizes around the block's edges, with frames already in the block.
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, MAX_FRAME_PAYLOAD - 20, MAX_FRAME_PAYLOAD,
          MAX_FRAME_PAYLOAD + 1, 3 * FRAME_BLOCK_SIZE + 5, std::size_t{100000}}) {
        const std::string text = text_of(size);
        Pipe pipe;
        FrameBlock block;
        ASSERT_TRUE(block.add(MessageKind::test_start, 3));
        ASSERT_TRUE(block.add_message(pipe.write_end(), MessageKind::result, 3, text));
        ASSERT_TRUE(block.add_message(pipe.write_end(), MessageKind::notice, 4, "why"));
        ASSERT_TRUE(block.send(pipe.write_end()));
        EXPECT_TRUE(block.empty());
        const std::string stream = pipe.drain();
        const std::vector<Seen> expected = {
            {MessageKind::test_start, 3, ""},
            {MessageKind::result, 3, text},
            {MessageKind::notice, 4, "why"},
        };
        EXPECT_EQ(messages_of(stream, 4096), expected) << size;
        EXPECT_EQ(messages_of(stream, 7), expected) << size;
    }
}

// A crashing thread's output may come between the pieces of the main thread's
// result: each message is joined with its own pieces.
TEST(MessageReader, JoinsThePiecesOfEachMessageApart) {
    const std::string result = text_of(3 * FRAME_BLOCK_SIZE);
    const std::string crash = text_of(2 * FRAME_BLOCK_SIZE + 9);
    std::vector<std::string> result_blocks;
    std::vector<std::string> crash_blocks;
    // Each message's blocks as its writer would send them.
    for (auto [kind, text, blocks] :
         {std::tuple{MessageKind::result, &result, &result_blocks},
          std::tuple{MessageKind::crash_output, &crash, &crash_blocks}}) {
        Pipe pipe;
        FrameBlock block;
        ASSERT_TRUE(block.add_message(pipe.write_end(), kind, 5, *text));
        ASSERT_TRUE(block.send(pipe.write_end()));
        const std::string stream = pipe.drain();
        for (std::size_t at = 0; at < stream.size(); at += FRAME_BLOCK_SIZE)
            blocks->push_back(stream.substr(at, FRAME_BLOCK_SIZE));
    }
    std::string interleaved;
    for (std::size_t i = 0; i < std::max(result_blocks.size(), crash_blocks.size()); ++i) {
        if (i < result_blocks.size())
            interleaved += result_blocks[i];
        if (i < crash_blocks.size())
            interleaved += crash_blocks[i];
    }
    const std::vector<Seen> got = messages_of(interleaved, 1000);
    ASSERT_EQ(got.size(), 2U);
    EXPECT_EQ(got[0], (Seen{MessageKind::crash_output, 5, crash}));
    EXPECT_EQ(got[1], (Seen{MessageKind::result, 5, result}));
}

TEST(MessageReader, AWorkerThatDiedMidMessageLeavesItPending) {
    Pipe pipe;
    FrameBlock block;
    ASSERT_TRUE(block.add(MessageKind::test_start, 0));
    ASSERT_TRUE(block.add_message(pipe.write_end(), MessageKind::result, 0, text_of(10000)));
    ASSERT_TRUE(block.send(pipe.write_end()));
    const std::string stream = pipe.drain();
    MessageReader reader;
    reader.feed(stream.substr(0, stream.size() - 3));
    ASSERT_TRUE(reader.next().has_value());
    EXPECT_FALSE(reader.next().has_value());
    EXPECT_GT(reader.pending(), 0U);
}

TEST(MessageReader, AFrameOfNoKnownKindEndsTheStream) {
    FrameBlock block;
    ASSERT_TRUE(block.add(MessageKind::test_start, 1));
    std::string stream(block.bytes());
    std::string bad = stream;
    bad[2] = static_cast<char>(static_cast<std::uint8_t>(LAST_MESSAGE_KIND) + 1);
    MessageReader reader;
    reader.feed(bad + stream);
    EXPECT_FALSE(reader.next().has_value());
}

TEST(FrameBlock, FailsWhenNobodyReads) {
    Pipe pipe;
    const int fd = pipe.write_end();
    (void)pipe.drain();  // closes the write end: sends now fail with EBADF
    FrameBlock block;
    ASSERT_TRUE(block.add(MessageKind::done, NO_TEST));
    EXPECT_FALSE(block.send(fd));
    EXPECT_FALSE(block.add_message(fd, MessageKind::crash_output, 1, std::string(10000, 'x')));
}

TEST(NamesHash, ChangesWithAnyNameOrTheOrder) {
    const std::vector<TestDescriptor> list = {{.name = "a"}, {.name = "bc"}};
    const std::vector<TestDescriptor> same = {{.name = "a"}, {.name = "bc"}};
    const std::vector<TestDescriptor> swapped = {{.name = "bc"}, {.name = "a"}};
    const std::vector<TestDescriptor> moved_letter = {{.name = "ab"}, {.name = "c"}};
    const std::vector<TestDescriptor> fewer = {{.name = "a"}};
    EXPECT_EQ(names_hash(list), names_hash(same));
    EXPECT_NE(names_hash(list), names_hash(swapped));
    EXPECT_NE(names_hash(list), names_hash(moved_letter));
    EXPECT_NE(names_hash(list), names_hash(fewer));
    // The hello says which file the program was started from.
    const Hello hello = hello_of(list);
    EXPECT_EQ(hello.names_hash, names_hash(list));
    EXPECT_NE(hello.program_inode, 0U);
}

}  // namespace
}  // namespace test_runner
