#pragma once
// The datagrams two games exchange for an online match, and the lobby's
// query of a waiting host: an 11-byte header ("ZVKN", version, kind, a u32
// value) and a payload per kind, all integers little-endian. Decoding is
// strict: a datagram decodes whole, with no byte left over, or not at all.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "zvk_core/result.hpp"

namespace zvk_net::wire {

inline constexpr std::uint16_t format_version = 2;
inline constexpr std::size_t header_size = 11;
// Every receiver reads into a buffer of this size; a longer datagram does
// not arrive whole.
inline constexpr std::size_t receive_size = 2048;
// The most a text or bytes field counts.
inline constexpr std::size_t max_field = 65535;

using Bytes = std::vector<std::uint8_t>;

struct Hello {
    std::string version;
    std::uint32_t token = 0;
    Bytes request;
    bool operator==(const Hello&) const = default;
};
struct Welcome {
    Bytes setup;
    bool operator==(const Welcome&) const = default;
};
struct Loaded {
    std::uint64_t checksum = 0;
    bool operator==(const Loaded&) const = default;
};
struct Ping {
    std::uint32_t number = 0;
    bool operator==(const Ping&) const = default;
};
struct Pong {
    std::uint32_t number = 0;
    bool operator==(const Pong&) const = default;
};
struct Start {
    std::uint8_t delay = 0;
    bool operator==(const Start&) const = default;
};

// The sender's match checksum after one tick it has run.
struct TickChecksum {
    std::uint32_t tick = 0;
    std::uint64_t checksum = 0;
    bool operator==(const TickChecksum&) const = default;
};
// The last stamp the sender received from the receiver, and the
// milliseconds it held it before this datagram left.
struct Echo {
    std::uint32_t stamp = 0;
    std::uint16_t held = 0;
    bool operator==(const Echo&) const = default;
};
struct Frames {
    std::uint32_t first = 0;
    std::uint8_t frame_len = 0;
    // count × frame_len bytes; the count is not stored.
    Bytes frames;
    std::uint32_t ack = 0;
    std::uint32_t ran = 0;
    std::optional<TickChecksum> checksum;
    std::uint32_t stamp = 0;
    std::optional<Echo> echo;
    bool operator==(const Frames&) const = default;
};
struct Bye {
    std::string reason;
    bool operator==(const Bye&) const = default;
};
struct Query {
    std::uint32_t number = 0;
    bool operator==(const Query&) const = default;
};
struct About {
    std::string version;
    Bytes about;
    std::uint32_t number = 0;
    bool operator==(const About&) const = default;
};

// The alternative's index plus one is the kind on the wire.
using Message = std::variant<Hello, Welcome, Loaded, Ping, Pong, Start, Frames, Bye, Query, About>;

inline std::uint8_t kind_of(const Message& message) { return static_cast<std::uint8_t>(message.index() + 1); }

struct DecodeError {
    enum class Kind { Foreign, OtherVersion, Malformed };
    Kind kind = Kind::Malformed;
    std::uint16_t version = 0;  // the version found, for OtherVersion

    static DecodeError foreign() { return {Kind::Foreign, 0}; }
    static DecodeError other_version(std::uint16_t v) { return {Kind::OtherVersion, v}; }
    static DecodeError malformed() { return {Kind::Malformed, 0}; }
    std::string text() const;
    bool operator==(const DecodeError&) const = default;
};

template <class T>
using Result = zvk_core::Result<T, DecodeError>;

struct Decoded {
    std::uint32_t value = 0;
    Message message;
    bool operator==(const Decoded&) const = default;
};

// The datagram for `message` with `value` in its header. Texts and bytes
// longer than 65,535 are cut to that; a Frames count above 255 is cut to
// 255 frames, so that what is written always decodes.
Bytes encode(std::uint32_t value, const Message& message);
// Appends instead, so that a sender can keep one buffer.
void encode_into(Bytes& out, std::uint32_t value, const Message& message);

Result<Decoded> decode(std::span<const std::uint8_t> datagram);

// A cursor over a received datagram; every read fails with Malformed when
// it would run past the end, and leaves the position where it was.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    Result<std::uint8_t> u8();
    Result<std::uint16_t> u16();
    Result<std::uint32_t> u32();
    Result<std::uint64_t> u64();
    Result<std::span<const std::uint8_t>> take(std::size_t count);
    // A u16 count and that many bytes of UTF-8.
    Result<std::string> string();
    // A u16 count and that many bytes.
    Result<Bytes> bytes();

    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return bytes_.size() - pos_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

}  // namespace zvk_net::wire
