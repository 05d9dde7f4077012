#pragma once
// The account picture rule: a PNG or JPEG file that decodes whole to
// exactly 256 x 256 pixels. Only the header is read before the size is
// known, so a picture of the wrong size costs no decoding.

#include <string>
#include <string_view>

#include "zvk_core/result.hpp"

namespace zvk_store {

inline constexpr unsigned picture_side = 256;

// The picture's content type, "image/png" or "image/jpeg"; or the problem
// text a 422 answer carries.
zvk_core::Result<std::string, std::string> check_picture(std::string_view bytes);

// A picture from elsewhere (a sign-in provider's avatar) decoded whole and
// written afresh as PNG, so that only pixels of ours are ever served.
inline constexpr unsigned largest_reencoded_side = 1024;
zvk_core::Result<std::string, std::string> reencode_picture(std::string_view bytes);

}  // namespace zvk_store
