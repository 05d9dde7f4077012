/*
 * Turns an MP4 file into a playing HdMovie. `open` has `prepare` read the track's facts and choose
 * the reduction step, decodes the sound, then starts a thread that runs `pictures`. That thread
 * opens the file anew through `reader`, so no demuxer or decoder is shared between threads; it
 * works from the Handover and the sender alone. Each packet of the track is rewritten to Annex B,
 * decoded and, if a picture comes out, sent; after the last packet the decoder is drained. Errors
 * on the thread travel through the same channel as the pictures.
 */
#include "zvk_video/openh264.hpp"

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include <fmt/core.h>
#include <wels/codec_api.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "zvk_video/av_error.hpp"
#include "zvk_video/avc.hpp"
#include "zvk_video/find.hpp"
#include "zvk_video/sound.hpp"
#include "zvk_video/yuv.hpp"

namespace zvk_video::openh264 {
namespace {

constexpr int io_buffer_size = 64 * 1024;

// FFmpeg's read callback. A short read is passed on as it is; only when no byte came does the
// stream's error flag decide between an error and the end, as FFmpeg wants a negative code there
// and not 0.
int read_file(void* opaque, std::uint8_t* buffer, int size) {
    const std::size_t n = std::fread(buffer, 1, static_cast<std::size_t>(size), static_cast<std::FILE*>(opaque));
    if (n > 0) return static_cast<int>(n);
    return std::ferror(static_cast<std::FILE*>(opaque)) ? AVERROR(EIO) : AVERROR_EOF;
}

std::int64_t seek_file(void* opaque, std::int64_t offset, int whence) {
    auto* file = static_cast<std::FILE*>(opaque);
    // With AVSEEK_SIZE FFmpeg asks for the file's size and expects no move, so the position is put
    // back after the trip to the end.
    if (whence == AVSEEK_SIZE) {
        const off_t here = ftello(file);
        if (here < 0 || fseeko(file, 0, SEEK_END) != 0) return -1;
        const off_t size = ftello(file);
        fseeko(file, here, SEEK_SET);
        return size;
    }
    // AVSEEK_FORCE is a flag FFmpeg may add to `whence`; fseeko knows only the plain SEEK_ values.
    if (fseeko(file, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE) != 0) return -1;
    return ftello(file);
}

struct DecoderDeleter {
    void operator()(ISVCDecoder* decoder) const {
        // Also runs for a decoder whose Initialize failed, since `pictures` takes ownership before
        // that call.
        decoder->Uninitialize();
        WelsDestroyDecoder(decoder);
    }
};
using Decoder = std::unique_ptr<ISVCDecoder, DecoderDeleter>;

// The state is a set of bits. dsFramePending only says that more data is needed for a picture, so
// it is masked out; another bit beside it still counts as a failure.
bool failed(DECODING_STATE state) { return (state & ~dsFramePending) != 0; }

std::string decode_error(DECODING_STATE state) { return fmt::format("decoding failed (state {:#x})", unsigned(state)); }

// The picture thread's state between packets.
struct Thread {
    const Handover& handover;
    zvk_core::Sender<Message>& sender;

    // Returns false in every case so that `deliver` can return it directly as "end the thread".
    // Whether the send worked does not matter, as the thread ends either way.
    bool fail(const std::string& reason) {
        sender.send(fmt::format("{}: {}", handover.path, reason));
        return false;
    }

    // Sends the decoded picture when there is one; false when the thread
    // is to end.
    bool deliver(std::uint8_t* const planes[3], const SBufferInfo& info) {
        // No picture after a packet is normal, for instance while the decoder holds pictures back
        // for reordering, so the thread goes on.
        if (info.iBufferStatus != 1) return true;
        const SSysMEMBuffer& buffer = info.UsrData.sSystemBuffer;
        // This must come before the planes are read: they are described below with the track's
        // size, and a smaller picture would be read past its end.
        if (buffer.iWidth != static_cast<std::int64_t>(handover.width) ||
            buffer.iHeight != static_cast<std::int64_t>(handover.height))
            return fail(fmt::format("picture {}x{} is not the track's {}x{}", buffer.iWidth, buffer.iHeight,
                                    handover.width, handover.height));
        // The decoder gives two strides, one for luma and one that both chroma planes share.
        const yuv::Planes yuv{planes[0],
                              planes[1],
                              planes[2],
                              static_cast<std::size_t>(buffer.iStride[0]),
                              static_cast<std::size_t>(buffer.iStride[1]),
                              handover.width,
                              handover.height};
        // The decoder hands timestamps back as it was given them.
        const auto stamp = static_cast<std::int64_t>(info.uiOutYuvTimeStamp);
        // The stamp was made signed again above, so a negative one survives its trip through the
        // decoder's unsigned field. At a time base of 1/24, stamp 36 becomes 1.5 seconds.
        return sender.send(Picture{yuv::to_bgra(yuv, handover.step), static_cast<double>(stamp) * handover.time_base});
    }
};

struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

}  // namespace

// The source is left with null handles, so its destructor releases nothing.
Demuxer::Demuxer(Demuxer&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      io_(std::exchange(other.io_, nullptr)),
      format_(std::exchange(other.format_, nullptr)) {}

Demuxer& Demuxer::operator=(Demuxer&& other) noexcept {
    // `gone` takes over the old handles and closes them on return.
    Demuxer gone(std::move(*this));
    file_ = std::exchange(other.file_, nullptr);
    io_ = std::exchange(other.io_, nullptr);
    format_ = std::exchange(other.format_, nullptr);
    return *this;
}

Demuxer::~Demuxer() {
    // The order follows use: the format context reads through the I/O context, which reads from
    // the file. The buffer is freed through the context because FFmpeg may have replaced the one
    // `reader` allocated.
    avformat_close_input(&format_);
    if (io_) av_freep(&io_->buffer);
    avio_context_free(&io_);
    if (file_) std::fclose(file_);
}

zvk_core::Result<Demuxer, std::string> reader(const std::string& path) {
    // Each handle goes into `d` as soon as it exists, so an early return releases what was opened
    // so far. Only the buffer needs freeing by hand, until the I/O context holds it.
    Demuxer d;
    d.file_ = std::fopen(path.c_str(), "rb");
    if (!d.file_) return zvk_core::fail(std::string(std::strerror(errno)));
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(io_buffer_size));
    if (!buffer) return zvk_core::fail(av_error_text(AVERROR(ENOMEM)));
    d.io_ = avio_alloc_context(buffer, io_buffer_size, 0, d.file_, read_file, nullptr, seek_file);
    if (!d.io_) {
        av_free(buffer);
        return zvk_core::fail(av_error_text(AVERROR(ENOMEM)));
    }
    d.format_ = avformat_alloc_context();
    if (!d.format_) return zvk_core::fail(av_error_text(AVERROR(ENOMEM)));
    d.format_->pb = d.io_;
    // Marks the I/O context as the caller's, so that avformat_close_input leaves it to the
    // destructor.
    d.format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Naming the format spares FFmpeg the guess at the file type. The "mp4" passed as the URL
    // below is only a label, since the bytes come through `pb`.
    const AVInputFormat* mp4 = av_find_input_format("mp4");
    // On failure the demuxer frees the context itself.
    if (const int err = avformat_open_input(&d.format_, "mp4", mp4, nullptr); err < 0)
        return zvk_core::fail(av_error_text(err));
    return d;
}

zvk_core::Result<Handover, std::string> prepare(const std::string& path, std::uint32_t max_width,
                                                std::uint32_t max_height) {
    const auto error = [](const char* reason) { return zvk_core::fail(std::string(reason)); };
    auto demuxer = reader(path);
    if (!demuxer) return zvk_core::fail(demuxer.error());
    // `format`, `video` and `params` point into the demuxer, which closes on return; the Handover
    // therefore holds copies only.
    const AVFormatContext* format = demuxer->format();
    const AVStream* video = nullptr;
    for (unsigned i = 0; i < format->nb_streams && !video; ++i) {
        const AVCodecParameters* p = format->streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO && p->codec_id == AV_CODEC_ID_H264) video = format->streams[i];
    }
    if (!video) return error("no H.264 track");
    const AVCodecParameters* params = video->codecpar;
    if (!params->extradata || params->extradata_size <= 0) return error("no avcC");
    auto config = avc::read_config({params->extradata, static_cast<std::size_t>(params->extradata_size)});
    if (!config) return zvk_core::fail(config.error());
    // A zero denominator would break the division for `time_base`, and a zero numerator would put
    // every picture at time 0.
    if (video->time_base.num == 0 || video->time_base.den == 0) return error("no time base");
    if (params->width <= 0) return error("no width");
    if (params->height <= 0) return error("no height");

    Handover handover;
    handover.path = path;
    handover.setup = std::move(config->setup);
    handover.nal_length_size = config->nal_length_size;
    handover.time_base = static_cast<double>(video->time_base.num) / video->time_base.den;
    handover.width = static_cast<std::uint32_t>(params->width);
    handover.height = static_cast<std::uint32_t>(params->height);
    handover.track = video->index;
    // The track's own length counts in its time base. The container's, used only when the track
    // has none, counts in AV_TIME_BASE units: 1500000 is 1.5 seconds.
    if (video->duration != AV_NOPTS_VALUE && video->duration > 0)
        handover.seconds = static_cast<double>(video->duration) * handover.time_base;
    else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        handover.seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
    handover.decodable = avc::decodable(*config);
    handover.profile = config->profile;
    const auto [fit_width, fit_height] = fitted(handover.width, handover.height, max_width, max_height);
    // Each step halves both sides, and the loop stops before either would drop below the fitted
    // size. For 1920x1080 fitted to 640x360, 960x540 still covers it and 480x270 does not, so the
    // step is 1 if `yuv::max_step` allows it.
    while (handover.step < yuv::max_step && handover.width >> (handover.step + 1) >= fit_width &&
           handover.height >> (handover.step + 1) >= fit_height)
        ++handover.step;
    return handover;
}

zvk_core::Result<HdMovie, std::string> open(const std::filesystem::path& file, std::uint32_t max_width,
                                            std::uint32_t max_height) {
    const std::string path = file.string();
    const auto error = [&](const std::string& reason) {
        return zvk_core::fail(fmt::format("{}: OpenH264: {}", path, reason));
    };
    auto handover = prepare(path, max_width, max_height);
    if (!handover) return error(handover.error());

    std::shared_ptr<const zvk_formats::ovra_audio::Pcm> sound;
    if (auto pcm = decode_sound(path))
        sound = std::make_shared<const zvk_formats::ovra_audio::Pcm>(std::move(*pcm));
    else
        fmt::print(stderr, "{}: sound: {}\n", path, pcm.error());

    // Read out before the closure below takes over the Handover.
    const double seconds = handover->seconds;
    // The shift rounds down: a height of 1081 at step 1 gives 540.
    const std::uint32_t width = handover->width >> handover->step;
    const std::uint32_t height = handover->height >> handover->step;
    auto movie = HdMovie::start(handover->width, handover->height, width, height, std::move(sound), "OpenH264",
                                [h = std::move(*handover)](zvk_core::Sender<Message> sender) {
                                    // `h` belongs to the closure, which lives as long as the
                                    // worker runs, so the references kept in Thread stay valid
                                    // after `open` returns.
                                    pictures(h, std::move(sender));
                                });
    if (!movie) return error(movie.error());
    movie->set_video_seconds(seconds);
    return std::move(*movie);
}

void pictures(const Handover& handover, zvk_core::Sender<Message> sender) {
    Thread thread{handover, sender};
    auto demuxer = reader(handover.path);
    if (!demuxer) {
        thread.fail(demuxer.error());
        return;
    }
    ISVCDecoder* raw = nullptr;
    if (WelsCreateDecoder(&raw) != 0 || !raw) {
        thread.fail("cannot create the decoder");
        return;
    }
    Decoder decoder(raw);
    SDecodingParam params{};
    if (decoder->Initialize(&params) != 0) {
        thread.fail("cannot set up the decoder");
        return;
    }
    // After a decode these point into the decoder's own memory, so `deliver` has to convert a
    // picture before the next decode call.
    std::uint8_t* planes[3] = {};
    SBufferInfo info{};
    // A picture from the parameter sets alone would be no picture of the movie.
    if (const DECODING_STATE state = decoder->DecodeFrameNoDelay(
            handover.setup.data(), static_cast<int>(handover.setup.size()), planes, &info);
        failed(state)) {
        thread.fail(decode_error(state));
        return;
    }

    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    if (!packet) {
        thread.fail(av_error_text(AVERROR(ENOMEM)));
        return;
    }
    // Kept outside the loop so that its storage can serve packet after packet.
    std::vector<std::uint8_t> annex_b;
    for (;;) {
        const int err = av_read_frame(demuxer->format(), packet.get());
        if (err == AVERROR_EOF) break;
        if (err < 0) {
            thread.fail(av_error_text(err));
            return;
        }
        // Packets of other tracks, such as the sound, come interleaved with the pictures. They
        // must be released too, as av_read_frame does not free the previous packet's data.
        if (packet->stream_index != handover.track) {
            av_packet_unref(packet.get());
            continue;
        }
        avc::to_annex_b({packet->data, static_cast<std::size_t>(packet->size)}, handover.nal_length_size, annex_b);
        const std::int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        // Not earlier: this drops the packet's bytes and resets its stamps, which the lines above
        // still need.
        av_packet_unref(packet.get());
        // No bytes at all would tell the decoder the stream has ended.
        if (annex_b.empty() || annex_b.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) continue;
        // Cleared for each call so that the status of an earlier picture cannot pass for a new
        // one.
        info = SBufferInfo{};
        info.uiInBsTimeStamp = static_cast<unsigned long long>(stamp == AV_NOPTS_VALUE ? 0 : stamp);
        const DECODING_STATE state =
            decoder->DecodeFrameNoDelay(annex_b.data(), static_cast<int>(annex_b.size()), planes, &info);
        if (failed(state)) {
            thread.fail(decode_error(state));
            return;
        }
        // False means that the movie is gone or that a size mismatch has already been reported, so
        // nothing more is sent.
        if (!thread.deliver(planes, info)) return;
    }

    // The pictures the decoder still holds for reordering.
    int end = 1;
    decoder->SetOption(DECODER_OPTION_END_OF_STREAM, &end);
    for (;;) {
        int left = 0;
        // Asked anew each round, because flushing a picture lowers the count.
        decoder->GetOption(DECODER_OPTION_NUM_OF_FRAMES_REMAINING_IN_BUFFER, &left);
        if (left <= 0) break;
        info = SBufferInfo{};
        const DECODING_STATE state = decoder->FlushFrame(planes, &info);
        if (failed(state)) {
            thread.fail(decode_error(state));
            return;
        }
        // Ends the loop when a flush yields nothing although the count is above 0; otherwise it
        // could spin forever.
        if (info.iBufferStatus != 1) break;
        if (!thread.deliver(planes, info)) return;
    }
}

}  // namespace zvk_video::openh264
