// What a worker process and its supervisor tell each other.
#include "supervise/worker_messages.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/siphash.hpp"

namespace test_runner {

namespace {

// The one flag bit in use; next() ends the stream at a frame with another bit set.
constexpr std::uint8_t MORE = 1;

}  // namespace

bool FrameBlock::add_frame(MessageKind kind, std::uint32_t test, std::string_view piece,
                           bool more) {
    // The first test bounds the piece, so its size fits the header's u16. The subtraction cannot
    // wrap, since size_ never passes FRAME_BLOCK_SIZE.
    if (piece.size() > MAX_FRAME_PAYLOAD ||
        FRAME_HEADER_SIZE + piece.size() > FRAME_BLOCK_SIZE - size_)
        return false;
    char* out = bytes_ + size_;
    const auto piece_size = static_cast<std::uint16_t>(piece.size());
    std::memcpy(out, &piece_size, sizeof piece_size);
    out[2] = static_cast<char>(kind);
    out[3] = static_cast<char>(more ? MORE : 0);
    std::memcpy(out + 4, &test, sizeof test);
    // An empty view may hold a null pointer, which memcpy must not get even for zero bytes.
    if (!piece.empty())
        std::memcpy(out + FRAME_HEADER_SIZE, piece.data(), piece.size());
    size_ += FRAME_HEADER_SIZE + piece.size();
    return true;
}

bool FrameBlock::add(MessageKind kind, std::uint32_t test, std::string_view payload) {
    return add_frame(kind, test, payload, false);
}

bool FrameBlock::add_message(int fd, MessageKind kind, std::uint32_t test,
                             std::string_view message) {
    // A message that does not fit beside the frames there goes after them.
    if (size_ > 0 && FRAME_HEADER_SIZE + message.size() > FRAME_BLOCK_SIZE - size_ && !send(fd))
        return false;
    // Each turn fills the block and sends it unless the piece was the last. With a PIPE_BUF of
    // 4096, a message of 10000 bytes is cut into 4088, 4088 and 1824: two blocks go out, and the
    // third piece waits in the block for a later send. An empty message still makes one frame.
    while (true) {
        // Room is at least a header here: the block is empty, or the whole message fits beside its
        // frames. So the subtraction below cannot wrap.
        const std::size_t room = FRAME_BLOCK_SIZE - size_;
        const std::size_t piece = std::min(message.size(), room - FRAME_HEADER_SIZE);
        const bool more = piece < message.size();
        (void)add_frame(kind, test, message.substr(0, piece), more);
        message.remove_prefix(piece);
        if (!more)
            return true;
        if (!send(fd))
            return false;
    }
}

bool FrameBlock::send(int fd) {
    if (size_ == 0)
        return true;
    ssize_t written = 0;
    do {
        written = ::write(fd, bytes_, size_);
    } while (written < 0 && errno == EINTR);
    // A short write counts as failed too. The block is emptied either way, so a failed block is
    // dropped and not sent again.
    const bool sent = written == static_cast<ssize_t>(size_);
    size_ = 0;
    return sent;
}

void MessageReader::feed(std::string_view bytes) {
    // Drop what has been read when it is most of the buffer: the buffer stays
    // about one pipe read long.
    if (read_ > 0 && read_ >= buffer_.size() / 2) {
        // This moves the unread rest to the front, which is no longer than what is dropped: with
        // 3000 of 4000 bytes read, 1000 move.
        buffer_.erase(0, read_);
        read_ = 0;
    }
    buffer_.append(bytes);
}

// Takes one frame a turn: a piece with MORE is put by in partial_ and the loop goes on, until a
// frame completes a message or the bytes run out.
std::optional<Message> MessageReader::next() {
    while (!broken_) {
        const std::size_t available = buffer_.size() - read_;
        if (available < FRAME_HEADER_SIZE)
            return std::nullopt;
        const char* head = buffer_.data() + read_;
        std::uint16_t piece_size = 0;
        std::memcpy(&piece_size, head, sizeof piece_size);
        // read_ still points at this frame's header, so a later call starts it afresh once feed()
        // has brought the rest.
        if (available < FRAME_HEADER_SIZE + piece_size)
            return std::nullopt;
        const auto kind_byte = static_cast<std::uint8_t>(head[2]);
        const auto flags = static_cast<std::uint8_t>(head[3]);
        if (kind_byte == 0 || kind_byte > static_cast<std::uint8_t>(LAST_MESSAGE_KIND) ||
            (flags & ~MORE) != 0) {
            // Nothing resets this, so every later call gives none, whatever is fed.
            broken_ = true;
            return std::nullopt;
        }
        Message message;
        message.kind = static_cast<MessageKind>(kind_byte);
        std::memcpy(&message.test, head + 4, sizeof message.test);
        const std::string_view piece(head + FRAME_HEADER_SIZE, piece_size);
        read_ += FRAME_HEADER_SIZE + piece_size;
        // Pieces of messages that differ in kind or test may alternate in the stream without
        // mixing.
        const auto key = std::make_pair(message.kind, message.test);
        const auto partial = partial_.find(key);
        if ((flags & MORE) != 0) {
            if (partial == partial_.end())
                partial_.emplace(key, std::string(piece));
            else
                partial->second.append(piece);
            continue;
        }
        if (partial == partial_.end()) {
            // A message in one frame is not copied: its body points into buffer_, which the next
            // feed() may move.
            message.body = piece;
            return message;
        }
        // The text moves to a member because the body is only a view and the map entry is erased
        // next.
        joined_ = std::move(partial->second);
        partial_.erase(partial);
        joined_.append(piece);
        message.body = joined_;
        return message;
    }
    return std::nullopt;
}

std::size_t MessageReader::pending() const {
    std::size_t bytes = buffer_.size() - read_;
    // Headers of joined pieces are not counted, as read_ is past them. With one piece of 4088
    // bytes put by and 100 bytes unread, the sum is 4188.
    for (const auto& [key, text] : partial_)
        bytes += text.size();
    return bytes;
}

std::uint64_t names_hash(std::span<const TestDescriptor> tests) {
    SipHasher hasher = sip13();
    hasher.write_u64(tests.size());
    for (const TestDescriptor& test : tests) {
        // The length goes in before the name, so that the lists "ab", "c" and "a", "bc" do not
        // feed the same bytes.
        hasher.write_u64(test.name.size());
        hasher.write(test.name);
    }
    return hasher.finish();
}

Hello hello_of(std::span<const TestDescriptor> tests) {
    Hello hello;
    hello.names_hash = names_hash(tests);
    struct stat program {};
    // When stat fails, the three program fields stay 0 and the hello still carries the names'
    // hash.
    if (::stat("/proc/self/exe", &program) == 0) {
        hello.program_device = static_cast<std::uint64_t>(program.st_dev);
        hello.program_inode = static_cast<std::uint64_t>(program.st_ino);
        hello.program_mtime_ns = static_cast<std::int64_t>(program.st_mtim.tv_sec) * 1'000'000'000 +
                                 program.st_mtim.tv_nsec;
    }
    return hello;
}

}  // namespace test_runner
