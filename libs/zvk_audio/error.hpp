#pragma once
// The error value of the audio library (output, sound library, music),
// carrying everything its display text needs.

#include <string>

#include "zvk_assets/vfs.hpp"
#include "zvk_core/result.hpp"
#include "zvk_formats/util.hpp"

namespace zvk_audio {

struct Error {
    enum class Kind { Vfs, Format, NotFound, Output };
    Kind kind = Kind::Output;
    zvk_assets::vfs::Error vfs;       // Vfs
    std::string name;                 // Format: what was read
    zvk_formats::util::Error format;  // Format
    std::string message;              // NotFound, Output

    static Error from_vfs(zvk_assets::vfs::Error e);
    static Error from_format(std::string name, zvk_formats::util::Error e);
    static Error not_found(std::string what);
    static Error output(std::string message);

    std::string text() const;
};

template <class T>
using Result = zvk_core::Result<T, Error>;

}  // namespace zvk_audio
