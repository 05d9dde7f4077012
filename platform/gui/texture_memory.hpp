#pragma once
// Textures that painters make once and keep for the run (a gradient per
// colour pair), each under a hashed id of the painter's choosing.

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace gui {

class TextureHandle;

class TextureMemory {
public:
    const TextureHandle* find(std::uint64_t id) const;
    void keep(std::uint64_t id, const TextureHandle& texture);
    std::size_t size() const { return kept_.size(); }

private:
    std::unordered_map<std::uint64_t, std::shared_ptr<TextureHandle>> kept_{};
};

}  // namespace gui
