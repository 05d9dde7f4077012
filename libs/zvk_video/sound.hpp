#pragma once
// The whole AAC sound track of an MP4 file, decoded at once.

#include <string>

#include "zvk_core/result.hpp"
#include "zvk_formats/ovra_audio.hpp"

namespace zvk_video {

// The first AAC track as 16-bit samples at the rate and channel count of
// its first decoded buffer (later buffers are converted to them). Packets
// the decoder finds broken are skipped; "no AAC track", or the demuxer's
// or decoder's text, for the rest.
zvk_core::Result<zvk_formats::ovra_audio::Pcm, std::string> decode_sound(const std::string& path);

}  // namespace zvk_video
