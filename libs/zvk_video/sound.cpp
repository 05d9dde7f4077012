/*
 * Decodes the first AAC track of a file into one block of interleaved 16-bit samples. decode_sound
 * reads packets from the demuxer, sends those of the track to the decoder and calls drain() after
 * each one, which passes the finished frames to a Collector. The Collector settles its output rate
 * and layout at the first frame and converts all frames to them through a resampler. At the end
 * the order matters: the decoder is flushed first, then the resampler, and then the samples are
 * moved out.
 */
#include "zvk_video/sound.hpp"

#include <memory>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "zvk_video/av_error.hpp"
#include "zvk_video/openh264.hpp"

namespace zvk_video {
namespace {

using Pcm = zvk_formats::ovra_audio::Pcm;

// FFmpeg's free functions take the address of a pointer and set it to null. The by-value parameter
// of each deleter gives them one to overwrite.
struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwrDeleter {
    void operator()(SwrContext* s) const { swr_free(&s); }
};

// Every decoded buffer in the first one's rate and channel layout.
class Collector {
public:
    // The track's header values are provisional, since the first frame replaces them where it has
    // its own. They keep the rate and channel count above zero even when no frame ever comes:
    // 48000 and two channels if the header has neither.
    Collector(int track_rate, const AVChannelLayout& track_layout) {
        rate_ = track_rate > 0 ? track_rate : 48000;
        if (track_layout.nb_channels > 0)
            av_channel_layout_copy(&layout_, &track_layout);
        else
            av_channel_layout_default(&layout_, 2);
    }
    // A channel layout can own memory for a custom channel order, so both are released here.
    // Copying is disabled for the same reason: two objects would free the same map.
    ~Collector() {
        av_channel_layout_uninit(&layout_);
        av_channel_layout_uninit(&in_layout_);
    }
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;

    zvk_core::Result<void, std::string> add(const AVFrame& frame) {
        if (!started_) {
            started_ = true;
            // The frame is believed over the header. This has to happen before the first converter
            // is built, because later the samples already stored would be in another rate or
            // layout.
            if (frame.sample_rate > 0) rate_ = frame.sample_rate;
            if (frame.ch_layout.nb_channels > 0) {
                av_channel_layout_uninit(&layout_);
                av_channel_layout_copy(&layout_, &frame.ch_layout);
            }
        }
        if (const auto ok = converter_for(frame); !ok) return ok;
        return convert(frame.extended_data, frame.nb_samples);
    }

    // What the resampler still holds.
    zvk_core::Result<void, std::string> finish() {
        // No converter means no frame was ever converted, so nothing can be held back.
        if (!swr_) return {};
        return convert(nullptr, 0);
    }

    // Moves the samples out, so it belongs at the very end, after finish(). With no frame decoded
    // the result is empty but still has a valid rate and channel count.
    Pcm pcm() {
        Pcm out;
        out.samples = std::move(samples_);
        out.channels = static_cast<std::size_t>(layout_.nb_channels);
        out.rate = static_cast<std::uint32_t>(rate_);
        return out;
    }

private:
    zvk_core::Result<void, std::string> converter_for(const AVFrame& frame) {
        // The usual case: the input is as before and the converter, with the samples it holds for
        // its filter, is used again.
        if (swr_ && frame.format == in_format_ && frame.sample_rate == in_rate_ &&
            av_channel_layout_compare(&frame.ch_layout, &in_layout_) == 0)
            return {};
        // A change of layout midway: what the old converter holds comes first.
        if (const auto ok = finish(); !ok) return ok;
        SwrContext* raw = nullptr;
        // The output side is the same for every converter, so frames from before and after a
        // change join up in one buffer. If a track goes from 44100 to 48000 Hz midway, the second
        // part is resampled back to 44100.
        int err = swr_alloc_set_opts2(&raw, &layout_, AV_SAMPLE_FMT_S16, rate_, const_cast<AVChannelLayout*>(&frame.ch_layout),
                                      static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
        // Taken over before the error is looked at, so that it is freed on every path.
        swr_.reset(raw);
        if (err >= 0) err = swr_init(swr_.get());
        if (err < 0) {
            // A converter that failed to start must not pass the test at the top for the next
            // frame.
            swr_.reset();
            return zvk_core::fail(av_error_text(err));
        }
        in_format_ = frame.format;
        in_rate_ = frame.sample_rate;
        av_channel_layout_uninit(&in_layout_);
        av_channel_layout_copy(&in_layout_, &frame.ch_layout);
        return {};
    }

    zvk_core::Result<void, std::string> convert(const std::uint8_t* const* in, int count) {
        // An upper bound on the output for this input plus what is held back, not the exact count.
        // The buffer grows by the bound and is cut to the real count afterwards. With stereo, a
        // bound of 1056 adds 2112 values, and 1024 made leaves 2048 of them.
        const int room = swr_get_out_samples(swr_.get(), count);
        if (room < 0) return zvk_core::fail(av_error_text(room));
        if (room == 0) return {};
        const std::size_t channels = static_cast<std::size_t>(layout_.nb_channels);
        const std::size_t at = samples_.size();
        samples_.resize(at + static_cast<std::size_t>(room) * channels);
        // The output format is packed, so one pointer serves all channels. It is taken after the
        // resize, which may have moved the buffer.
        std::uint8_t* out = reinterpret_cast<std::uint8_t*>(samples_.data() + at);
        const int made = swr_convert(swr_.get(), &out, room, const_cast<const std::uint8_t**>(in), count);
        if (made < 0) {
            // Takes the unwritten room back, so the samples stay whole.
            samples_.resize(at);
            return zvk_core::fail(av_error_text(made));
        }
        samples_.resize(at + static_cast<std::size_t>(made) * channels);
        return {};
    }

    int rate_ = 0;
    AVChannelLayout layout_{};
    bool started_ = false;
    std::unique_ptr<SwrContext, SwrDeleter> swr_;
    int in_format_ = -1;
    int in_rate_ = 0;
    AVChannelLayout in_layout_{};
    std::vector<std::int16_t> samples_;
};

// Takes every frame the decoder has ready.
zvk_core::Result<void, std::string> drain(AVCodecContext* codec, AVFrame* frame, Collector& out) {
    for (;;) {
        const int err = avcodec_receive_frame(codec, frame);
        // Either the decoder wants another packet or, after the flush, it has nothing more to
        // give. Both are a normal end here.
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return {};
        if (err == AVERROR_INVALIDDATA) continue;  // a broken buffer is skipped
        if (err < 0) return zvk_core::fail(av_error_text(err));
        auto added = out.add(*frame);
        // The samples have been converted by now, so the frame is released before the result is
        // looked at, on success and failure alike.
        av_frame_unref(frame);
        if (!added) return added;
    }
}

}  // namespace

zvk_core::Result<Pcm, std::string> decode_sound(const std::string& path) {
    auto demuxer = openh264::reader(path);
    if (!demuxer) return zvk_core::fail(demuxer.error());
    // The context belongs to the demuxer, and the track found below points into it. The demuxer
    // must therefore live until the reading is done.
    AVFormatContext* format = demuxer->format();
    const AVStream* track = nullptr;
    for (unsigned i = 0; i < format->nb_streams && !track; ++i) {
        const AVCodecParameters* p = format->streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_AUDIO && p->codec_id == AV_CODEC_ID_AAC) track = format->streams[i];
    }
    if (!track) return zvk_core::fail(std::string("no AAC track"));

    const AVCodec* aac = avcodec_find_decoder(AV_CODEC_ID_AAC);
    if (!aac) return zvk_core::fail(av_error_text(AVERROR_DECODER_NOT_FOUND));
    std::unique_ptr<AVCodecContext, CodecDeleter> codec(avcodec_alloc_context3(aac));
    if (!codec) return zvk_core::fail(av_error_text(AVERROR(ENOMEM)));
    if (const int err = avcodec_parameters_to_context(codec.get(), track->codecpar); err < 0)
        return zvk_core::fail(av_error_text(err));
    if (const int err = avcodec_open2(codec.get(), aac, nullptr); err < 0) return zvk_core::fail(av_error_text(err));
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    if (!packet || !frame) return zvk_core::fail(av_error_text(AVERROR(ENOMEM)));

    Collector out(track->codecpar->sample_rate, track->codecpar->ch_layout);
    for (;;) {
        const int err = av_read_frame(format, packet.get());
        if (err == AVERROR_EOF) break;
        if (err < 0) return zvk_core::fail(av_error_text(err));
        if (packet->stream_index != track->index) {
            // Every packet read holds a reference to its data, including those of other tracks,
            // and has to be released before the next read.
            av_packet_unref(packet.get());
            continue;
        }
        const int sent = avcodec_send_packet(codec.get(), packet.get());
        // The decoder keeps its own reference to what it needs. Releasing the packet here covers
        // all the exits below.
        av_packet_unref(packet.get());
        if (sent == AVERROR_INVALIDDATA) continue;
        if (sent < 0) return zvk_core::fail(av_error_text(sent));
        // Emptying the decoder after every packet also keeps it ready for the next one; with
        // frames left waiting it could refuse input.
        if (auto ok = drain(codec.get(), frame.get(), out); !ok) return zvk_core::fail(ok.error());
    }
    // A null packet tells the decoder that the input is over, which makes it give out the frames
    // it still delays.
    if (const int err = avcodec_send_packet(codec.get(), nullptr); err < 0 && err != AVERROR_EOF)
        return zvk_core::fail(av_error_text(err));
    if (auto ok = drain(codec.get(), frame.get(), out); !ok) return zvk_core::fail(ok.error());
    if (auto ok = out.finish(); !ok) return zvk_core::fail(ok.error());
    return out.pcm();
}

}  // namespace zvk_video
