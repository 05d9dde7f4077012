// The three glTF imports over one file: each gives a value or an error.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "testing/skl_writer.hpp"
#include "zvk_assets/glb.hpp"

namespace {

// The imports read files from disk: one folder for the process, holding the
// game data's skeleton and the file under test.
struct Place {
    std::filesystem::path dir;
    std::filesystem::path file;
    zvk_formats::skl::Skeleton skeleton;
    zvk_assets::texture::TextureIndex textures;

    Place() {
        char name[] = "/tmp/zvk-fuzz-glb-XXXXXX";
        dir = mkdtemp(name);
        file = dir / "f.glb";
        zvk_testing::skl::Bone root;
        root.name = "root";
        zvk_testing::skl::Bone arm;
        arm.name = "arm";
        arm.parent = 0;
        const auto bytes = zvk_testing::skl::write({root, arm});
        std::ofstream(dir / "body.skl", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                  std::streamsize(bytes.size()));
        skeleton = *zvk_formats::skl::Skeleton::parse(bytes);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Place place;
    std::ofstream(place.file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    const std::string path = place.file.string();
    (void)zvk_assets::glb::load_scenery(path);
    (void)zvk_assets::glb::load_clips(path, place.skeleton);
    if (auto vfs = zvk_assets::vfs::Vfs::open(place.dir)) {
        (void)zvk_assets::glb::load(*vfs, place.textures, path, "body.skl", "body", true);
    }
    return 0;
}
