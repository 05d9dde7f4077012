/*
 * Stores handle copies by id; a second keep under an id replaces the first and ends pointers find
 * gave out.
 */
#include "gui/texture_memory.hpp"

#include "gui/context.hpp"

namespace gui {

const TextureHandle* TextureMemory::find(std::uint64_t id) const {
    auto at = kept_.find(id);
    return at == kept_.end() ? nullptr : at->second.get();
}

void TextureMemory::keep(std::uint64_t id, const TextureHandle& texture) {
    kept_[id] = std::make_shared<TextureHandle>(texture);
}

}  // namespace gui
