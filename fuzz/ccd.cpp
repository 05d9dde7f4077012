// .ccd archives: the directory, then the unpacked blob.
#include "fuzz/input.hpp"
#include "zvk_formats/ccd.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const zvk_fuzz::Bytes file{data, size};
    auto dir = zvk_formats::ccd::Directory::parse(file);
    if (dir) (void)dir->unpack(file);
    return 0;
}
