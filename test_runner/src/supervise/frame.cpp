// What a supervised worker and its supervisor tell each other.
#include "supervise/frame.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/siphash.hpp"

namespace test_runner {

// Integers travel in the machine's own byte order, so writer and reader must share it. They are
// copied with memcpy because fields lie at odd offsets, such as 3 and 11 in a result, where a
// direct load or store could be misaligned.
void put_u32(char* out, std::uint32_t value) {
    std::memcpy(out, &value, sizeof value);
}

void put_u64(char* out, std::uint64_t value) {
    std::memcpy(out, &value, sizeof value);
}

std::uint32_t get_u32(const char* in) {
    std::uint32_t value = 0;
    std::memcpy(&value, in, sizeof value);
    return value;
}

std::uint64_t get_u64(const char* in) {
    std::uint64_t value = 0;
    std::memcpy(&value, in, sizeof value);
    return value;
}

// The fields fill 27 bytes: status, note and flags take one each, then three 8-byte numbers start
// at 3, 11 and 19. decode_result reads the same offsets, so the two change together.
void encode_result(const ResultPayload& result, char (&out)[RESULT_PAYLOAD_SIZE]) {
    out[0] = static_cast<char>(result.status);
    out[1] = static_cast<char>(result.note_due ? 1 : 0);
    // One bit for each yes or no: a result with an execution time and a raised failure, and
    // nothing else, gives 1 + 8 = 9.
    out[2] =
        static_cast<char>((result.has_exec_time ? 1U : 0U) | (result.ignore ? 2U : 0U) |
                          (result.has_ignore_message ? 4U : 0U) | (result.has_raised ? 8U : 0U));
    put_u64(out + 3, static_cast<std::uint64_t>(result.exec_time_ns));
    put_u64(out + 11, static_cast<std::uint64_t>(result.measured_time_ns));
    put_u64(out + 19, result.raised_output_at);
}

std::optional<ResultPayload> decode_result(std::string_view payload) {
    // The exact size is required before any read, since the offsets below are fixed.
    if (payload.size() != RESULT_PAYLOAD_SIZE)
        return std::nullopt;
    ResultPayload result;
    result.status = static_cast<std::uint8_t>(payload[0]);
    result.note_due = payload[1] != 0;
    const auto flags = static_cast<unsigned char>(payload[2]);
    result.has_exec_time = (flags & 1U) != 0;
    result.ignore = (flags & 2U) != 0;
    result.has_ignore_message = (flags & 4U) != 0;
    result.has_raised = (flags & 8U) != 0;
    result.exec_time_ns = static_cast<std::int64_t>(get_u64(payload.data() + 3));
    result.measured_time_ns = static_cast<std::int64_t>(get_u64(payload.data() + 11));
    result.raised_output_at = get_u64(payload.data() + 19);
    return result;
}

// A missing value is written as 0 with its flag bit clear, which keeps it apart from a real value
// of 0, such as exit status 0.
void encode_ending(const EndingPayload& ending, char (&out)[ENDING_PAYLOAD_SIZE]) {
    out[0] = static_cast<char>((ending.value ? 1 : 0) | (ending.note_due ? 2 : 0));
    put_u32(out + 1, ending.value.value_or(0));
}

std::optional<EndingPayload> decode_ending(std::string_view payload) {
    if (payload.size() != ENDING_PAYLOAD_SIZE)
        return std::nullopt;
    EndingPayload ending;
    const auto flags = static_cast<unsigned char>(payload[0]);
    if ((flags & 1U) != 0)
        ending.value = get_u32(payload.data() + 1);
    ending.note_due = (flags & 2U) != 0;
    return ending;
}

bool FrameBlock::add(FrameKind kind, std::uint32_t test, std::string_view payload,
                     std::uint8_t part) {
    // The first test also keeps the size within the 16-bit length field. A refused frame leaves
    // the block as it was, so the caller can send the block and add the frame again.
    if (payload.size() > MAX_FRAME_PAYLOAD ||
        FRAME_HEADER_SIZE + payload.size() > FRAME_BLOCK_SIZE - size_) {
        return false;
    }
    char* out = bytes_ + size_;
    const auto payload_size = static_cast<std::uint16_t>(payload.size());
    std::memcpy(out, &payload_size, sizeof payload_size);
    out[2] = static_cast<char>(kind);
    out[3] = static_cast<char>(part);
    put_u32(out + 4, test);
    if (!payload.empty())
        std::memcpy(out + FRAME_HEADER_SIZE, payload.data(), payload.size());
    size_ += FRAME_HEADER_SIZE + payload.size();
    return true;
}

// The whole block goes out in one write, retried only when a signal interrupted it before any byte
// was written. A short write counts as failure. The block is empty afterwards either way, so
// frames that failed to go out are not kept for another attempt.
bool FrameBlock::send(int fd) {
    if (size_ == 0)
        return true;
    ssize_t written = 0;
    do {
        written = ::write(fd, bytes_, size_);
    } while (written < 0 && errno == EINTR);
    const bool sent = written == static_cast<ssize_t>(size_);
    size_ = 0;
    return sent;
}

// Cuts the text into as many frames as it needs, sending the block each time it fills. The last
// piece stays in the block until a later send, so true does not mean that all the text has gone
// out. Empty text adds no frame.
bool FrameBlock::add_text(int fd, std::uint32_t test, TextPart part, std::string_view text) {
    const auto part_byte = static_cast<std::uint8_t>(part);
    while (!text.empty()) {
        const std::size_t room = FRAME_BLOCK_SIZE - size_;
        // Room for a header alone would give a piece of no bytes, and the loop would never
        // advance.
        if (room <= FRAME_HEADER_SIZE) {
            if (!send(fd))
                return false;
            continue;
        }
        // With 108 bytes of room and an 8-byte header, a text of 250 bytes gives up 100 here and
        // keeps 150 for the next blocks. The piece is cut to fit the room, which is why the answer
        // of add is not looked at.
        const std::size_t piece = std::min(text.size(), room - FRAME_HEADER_SIZE);
        (void)add(FrameKind::text, test, text.substr(0, piece), part_byte);
        text.remove_prefix(piece);
        if (!text.empty() && !send(fd))
            return false;
    }
    return true;
}

void FrameReader::feed(std::string_view bytes) {
    // Drop what has been read when it is most of the buffer: the buffer stays
    // about one pipe read long.
    if (read_ > 0 && read_ >= buffer_.size() / 2) {
        // With 100 bytes held, 50 read ones are dropped but 49 stay for now, which spares moving
        // the rest on every feed. Both the erase and the append may move the bytes, so payloads
        // handed out by next must be used or copied before feeding again.
        buffer_.erase(0, read_);
        read_ = 0;
    }
    buffer_.append(bytes);
}

std::optional<Frame> FrameReader::next() {
    const std::size_t available = buffer_.size() - read_;
    if (available < FRAME_HEADER_SIZE)
        return std::nullopt;
    const char* head = buffer_.data() + read_;
    std::uint16_t payload_size = 0;
    std::memcpy(&payload_size, head, sizeof payload_size);
    // A frame cut off by the end of a read stays where it is: read_ has not moved, and the next
    // call after a feed starts again from its header.
    if (available < FRAME_HEADER_SIZE + payload_size)
        return std::nullopt;
    Frame frame;
    frame.kind = static_cast<FrameKind>(static_cast<std::uint8_t>(head[2]));
    frame.part = static_cast<std::uint8_t>(head[3]);
    frame.test = get_u32(head + 4);
    // A view into the buffer, not a copy.
    frame.payload = std::string_view(head + FRAME_HEADER_SIZE, payload_size);
    read_ += FRAME_HEADER_SIZE + payload_size;
    return frame;
}

// The count and each length go in before the text, so the names "ab", "c" and "a", "bc" feed the
// hasher different input. Order matters too, as it must when plans name tests by number.
std::uint64_t names_hash(std::span<const TestDescriptor> tests) {
    SipHasher hasher = sip13();
    hasher.write_u64(tests.size());
    for (const TestDescriptor& test : tests) {
        hasher.write_u64(test.name.size());
        hasher.write(test.name);
    }
    return hasher.finish();
}

std::string encode_plan(const WorkerPlan& plan) {
    // The head's fields take 31 bytes and each test 4 more, so a plan of two tests is 39 bytes
    // long. decode_plan_head walks the fields in this same order.
    std::string out(PLAN_HEAD_SIZE + 4 * plan.tests.size(), '\0');
    char* p = out.data();
    *p++ = static_cast<char>(CommandKind::plan);
    put_u64(p, plan.names_hash);
    p += 8;
    put_u32(p, plan.workers);
    p += 4;
    put_u64(p, plan.first_thread_id);
    p += 8;
    *p++ = static_cast<char>(plan.note_due ? 1 : 0);
    *p++ = static_cast<char>(plan.confirm_starts ? 1 : 0);
    put_u32(p, plan.first_test_earlier_tries);
    p += 4;
    put_u32(p, static_cast<std::uint32_t>(plan.tests.size()));
    p += 4;
    for (const std::uint32_t test : plan.tests) {
        put_u32(p, test);
        p += 4;
    }
    return out;
}

// Reads the head alone: the plan comes back with no tests, and count says how many 4-byte numbers
// follow. On a refused head count is left unset.
std::optional<WorkerPlan> decode_plan_head(std::string_view head, std::uint32_t* count) {
    if (head.size() != PLAN_HEAD_SIZE || head[0] != static_cast<char>(CommandKind::plan))
        return std::nullopt;
    const char* p = head.data() + 1;
    WorkerPlan plan;
    plan.names_hash = get_u64(p);
    p += 8;
    plan.workers = get_u32(p);
    p += 4;
    plan.first_thread_id = get_u64(p);
    p += 8;
    plan.note_due = *p++ != 0;
    plan.confirm_starts = *p++ != 0;
    plan.first_test_earlier_tries = get_u32(p);
    p += 4;
    *count = get_u32(p);
    return plan;
}

std::string encode_command(CommandKind kind, std::uint32_t test) {
    std::string out(COMMAND_SIZE, '\0');
    out[0] = static_cast<char>(kind);
    put_u32(out.data() + 1, test);
    return out;
}

}  // namespace test_runner
