/*
 * Builds the audio library's error values and turns them into text: each factory sets the kind and
 * just the fields that text() reads for it, so a new kind needs a matching case there.
 */
#include "zvk_audio/error.hpp"

namespace zvk_audio {

Error Error::from_vfs(zvk_assets::vfs::Error e) {
    Error r;
    r.kind = Kind::Vfs;
    r.vfs = std::move(e);
    return r;
}

Error Error::from_format(std::string name, zvk_formats::util::Error e) {
    Error r;
    r.kind = Kind::Format;
    r.name = std::move(name);
    r.format = std::move(e);
    return r;
}

Error Error::not_found(std::string what) {
    Error r;
    r.kind = Kind::NotFound;
    r.message = std::move(what);
    return r;
}

Error Error::output(std::string message) {
    Error r;
    r.kind = Kind::Output;
    r.message = std::move(message);
    return r;
}

std::string Error::text() const {
    switch (kind) {
        case Kind::Vfs: return vfs.text();
        case Kind::Format: return name + ": " + format.text();
        case Kind::NotFound: return "not found: " + message;
        case Kind::Output: return "audio output: " + message;
    }
    // Reached only if kind holds a value outside its enumerators.
    return message;
}

}  // namespace zvk_audio
