/*
 * Turns a Message into datagram bytes and back. Encoding writes the fixed header and lets
 * std::visit choose the put_payload overload for the message held; decoding checks the header,
 * switches on the kind in read_payload and pulls the fields through a Reader, where take is the
 * one place that checks bounds and moves forward. The field order of each kind is written twice,
 * in put_payload and in read_payload, and the two must change together.
 */
#include "zvk_net/wire.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

#include "zvk_core/utf8_decode.hpp"

namespace zvk_net::wire {
namespace {

constexpr std::array<std::uint8_t, 4> magic = {'Z', 'V', 'K', 'N'};

void put_u8(Bytes& out, std::uint8_t v) { out.push_back(v); }
void put_u16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put_u32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_u64(Bytes& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Cut to max_field so that the u16 count cannot wrap: 70000 bytes would otherwise announce 4464,
// and the rest would be read as the next fields.
void put_field(Bytes& out, std::span<const std::uint8_t> bytes) {
    const std::size_t n = std::min(bytes.size(), max_field);
    put_u16(out, static_cast<std::uint16_t>(n));
    out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}
void put_text(Bytes& out, std::string_view text) {
    put_field(out, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

bool valid_utf8(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (std::size_t pos = 0; pos < text.size();) {
        if (static_cast<std::uint8_t>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const auto step = zvk_core::decode_utf8_step(text, pos);
        if (!step.valid) return false;
        pos += step.length;
    }
    return true;
}

void put_payload(Bytes& out, const Hello& m) {
    put_text(out, m.version);
    put_u32(out, m.token);
    put_field(out, m.request);
}
void put_payload(Bytes& out, const Welcome& m) { put_field(out, m.setup); }
void put_payload(Bytes& out, const Loaded& m) { put_u64(out, m.checksum); }
void put_payload(Bytes& out, const Ping& m) { put_u32(out, m.number); }
void put_payload(Bytes& out, const Pong& m) { put_u32(out, m.number); }
void put_payload(Bytes& out, const Start& m) { put_u8(out, m.delay); }
void put_payload(Bytes& out, const Frames& m) {
    // Only whole frames are sent: 100 bytes at a length of 36 give 2 frames, and the last 28 bytes
    // are dropped. The length is tested first to avoid dividing by zero, and 255 is the most the
    // one-byte count can hold.
    const std::size_t count = m.frame_len == 0 ? 0 : std::min<std::size_t>(m.frames.size() / m.frame_len, 255);
    put_u32(out, m.first);
    put_u8(out, m.frame_len);
    put_u8(out, static_cast<std::uint8_t>(count));
    out.insert(out.end(), m.frames.begin(), m.frames.begin() + static_cast<std::ptrdiff_t>(count * m.frame_len));
    put_u32(out, m.ack);
    put_u32(out, m.ran);
    // Tells the reader whether the 12 bytes of tick and checksum follow; the echo flag below does
    // the same for 6 bytes.
    put_u8(out, m.checksum ? 1 : 0);
    if (m.checksum) {
        put_u32(out, m.checksum->tick);
        put_u64(out, m.checksum->checksum);
    }
    put_u32(out, m.stamp);
    put_u8(out, m.echo ? 1 : 0);
    if (m.echo) {
        put_u32(out, m.echo->stamp);
        put_u16(out, m.echo->held);
    }
}
void put_payload(Bytes& out, const Bye& m) { put_text(out, m.reason); }
void put_payload(Bytes& out, const Query& m) { put_u32(out, m.number); }
void put_payload(Bytes& out, const About& m) {
    put_text(out, m.version);
    put_field(out, m.about);
    put_u32(out, m.number);
}

// A Frames option's flag: 0 or 1, nothing else.
Result<bool> flag(Reader& r) {
    auto f = r.u8();
    if (!f) return zvk_core::fail(f.error());
    if (*f > 1) return zvk_core::fail(DecodeError::malformed());
    return *f == 1;
}

// Each reader returns the message or the first field that failed.
#define ZVK_TRY(var, expr)                                   \
    auto var = (expr);                                       \
    if (!var) return zvk_core::fail(std::move(var).error())

// The case numbers are the index in Message plus one, as kind_of writes them, so moving or
// inserting an alternative changes the wire format. Bytes left after the payload are not noticed
// here; decode checks for them.
Result<Message> read_payload(std::uint8_t kind, Reader& r) {
    switch (kind) {
    case 1: {
        ZVK_TRY(version, r.string());
        ZVK_TRY(token, r.u32());
        ZVK_TRY(request, r.bytes());
        return Hello{std::move(*version), *token, std::move(*request)};
    }
    case 2: {
        ZVK_TRY(setup, r.bytes());
        return Welcome{std::move(*setup)};
    }
    case 3: {
        ZVK_TRY(checksum, r.u64());
        return Loaded{*checksum};
    }
    case 4: {
        ZVK_TRY(number, r.u32());
        return Ping{*number};
    }
    case 5: {
        ZVK_TRY(number, r.u32());
        return Pong{*number};
    }
    case 6: {
        ZVK_TRY(delay, r.u8());
        return Start{*delay};
    }
    case 7: {
        Frames f;
        ZVK_TRY(first, r.u32());
        ZVK_TRY(frame_len, r.u8());
        ZVK_TRY(count, r.u8());
        // Widened to size_t, the product is at most 255 * 255 = 65025. With a length of 0 a count
        // of 200 takes no bytes and succeeds, and that count is lost, since Frames does not keep
        // it.
        ZVK_TRY(frames, r.take(std::size_t{*count} * *frame_len));
        ZVK_TRY(ack, r.u32());
        ZVK_TRY(ran, r.u32());
        ZVK_TRY(has_checksum, flag(r));
        f.first = *first;
        f.frame_len = *frame_len;
        // take gives a view into the datagram, so the bytes are copied for the message to outlive
        // it.
        f.frames.assign(frames->begin(), frames->end());
        f.ack = *ack;
        f.ran = *ran;
        if (*has_checksum) {
            ZVK_TRY(tick, r.u32());
            ZVK_TRY(checksum, r.u64());
            f.checksum = TickChecksum{*tick, *checksum};
        }
        ZVK_TRY(stamp, r.u32());
        f.stamp = *stamp;
        ZVK_TRY(has_echo, flag(r));
        if (*has_echo) {
            ZVK_TRY(echoed, r.u32());
            ZVK_TRY(held, r.u16());
            f.echo = Echo{*echoed, *held};
        }
        return f;
    }
    case 8: {
        ZVK_TRY(reason, r.string());
        return Bye{std::move(*reason)};
    }
    case 9: {
        ZVK_TRY(number, r.u32());
        return Query{*number};
    }
    case 10: {
        ZVK_TRY(version, r.string());
        ZVK_TRY(about, r.bytes());
        ZVK_TRY(number, r.u32());
        return About{std::move(*version), std::move(*about), *number};
    }
    default:
        return zvk_core::fail(DecodeError::malformed());
    }
}

#undef ZVK_TRY

}  // namespace

std::string DecodeError::text() const {
    switch (kind) {
    case Kind::Foreign:
        return "not a datagram of this game";
    case Kind::OtherVersion:
        return fmt::format("another version of the datagram format ({})", version);
    case Kind::Malformed:
        break;
    }
    return "a malformed datagram";
}

// Nothing is cleared here: a sender that reuses its buffer has to empty it before each datagram,
// or the new one lands behind the old.
void encode_into(Bytes& out, std::uint32_t value, const Message& message) {
    out.insert(out.end(), magic.begin(), magic.end());
    put_u16(out, format_version);
    put_u8(out, kind_of(message));
    put_u32(out, value);
    std::visit([&](const auto& m) { put_payload(out, m); }, message);
}

Bytes encode(std::uint32_t value, const Message& message) {
    Bytes out;
    encode_into(out, value, message);
    return out;
}

Result<Decoded> decode(std::span<const std::uint8_t> datagram) {
    // The magic is tested before the header length, so a short datagram is Foreign without the
    // magic and Malformed with it.
    if (datagram.size() < magic.size() || !std::equal(magic.begin(), magic.end(), datagram.begin()))
        return zvk_core::fail(DecodeError::foreign());
    // Past this check the 7 header bytes after the magic are known to be there, which is why the
    // three reads below are dereferenced untested.
    if (datagram.size() < header_size) return zvk_core::fail(DecodeError::malformed());
    Reader r(datagram.subspan(magic.size()));
    const std::uint16_t version = *r.u16();
    // Compared before the kind and payload are looked at, since another version may lay those out
    // differently.
    if (version != format_version) return zvk_core::fail(DecodeError::other_version(version));
    const std::uint8_t kind = *r.u8();
    const std::uint32_t value = *r.u32();
    auto message = read_payload(kind, r);
    if (!message) return zvk_core::fail(message.error());
    if (r.remaining() != 0) return zvk_core::fail(DecodeError::malformed());
    return Decoded{value, std::move(*message)};
}

Result<std::span<const std::uint8_t>> Reader::take(std::size_t count) {
    // Compared with what remains, not as pos_ + count, so a huge count cannot overflow the sum. On
    // failure pos_ has not moved, and u8 to u64 inherit that.
    if (count > remaining()) return zvk_core::fail(DecodeError::malformed());
    const auto out = bytes_.subspan(pos_, count);
    pos_ += count;
    return out;
}

Result<std::uint8_t> Reader::u8() {
    auto b = take(1);
    if (!b) return zvk_core::fail(b.error());
    return (*b)[0];
}

Result<std::uint16_t> Reader::u16() {
    auto b = take(2);
    if (!b) return zvk_core::fail(b.error());
    return static_cast<std::uint16_t>((*b)[0] | (*b)[1] << 8);
}

Result<std::uint32_t> Reader::u32() {
    auto b = take(4);
    if (!b) return zvk_core::fail(b.error());
    std::uint32_t v = 0;
    // Goes from the last byte down, so that the first ends lowest: 78 56 34 12 gives 0x12345678.
    for (int i = 3; i >= 0; --i) v = v << 8 | (*b)[static_cast<std::size_t>(i)];
    return v;
}

Result<std::uint64_t> Reader::u64() {
    auto b = take(8);
    if (!b) return zvk_core::fail(b.error());
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | (*b)[static_cast<std::size_t>(i)];
    return v;
}

Result<Bytes> Reader::bytes() {
    // A failed take leaves pos_ behind the count that u16 consumed, so the start is kept to rewind
    // to.
    const std::size_t start = pos_;
    auto count = u16();
    if (!count) return zvk_core::fail(count.error());
    auto b = take(*count);
    if (!b) {
        pos_ = start;
        return zvk_core::fail(b.error());
    }
    return Bytes(b->begin(), b->end());
}

Result<std::string> Reader::string() {
    const std::size_t start = pos_;
    auto count = u16();
    if (!count) return zvk_core::fail(count.error());
    auto b = take(*count);
    // !b is tested first, because there are no bytes to validate when take failed. Invalid UTF-8
    // has already been passed by take, so the rewind covers count and text alike.
    if (!b || !valid_utf8(*b)) {
        pos_ = start;
        return zvk_core::fail(DecodeError::malformed());
    }
    return std::string(b->begin(), b->end());
}

}  // namespace zvk_net::wire
