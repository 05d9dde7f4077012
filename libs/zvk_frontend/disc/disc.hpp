#pragma once
// The front end's store of the disc's pictures and fonts, with the
// remastered replacements, the packs' images and the crops laid over them.
//
// One record per running front end, used on one thread. Lookups fill the
// cache behind const calls. A view that `shown` returns points into the
// cache: release it before the next lookup, drop or crop change.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zvk_assets/frontend.hpp"
#include "zvk_assets/remaster.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_core/text_hash.hpp"
#include "zvk_frontend/crops/file.hpp"
#include "zvk_formats/loadset.hpp"
#include "zvk_frontend/disc/fonts.hpp"
#include "zvk_frontend/disc/shown.hpp"
#include "zvk_vrell/draw/list.hpp"
#include "zvk_vrell/layout.hpp"
#include "zvk_vrell/screens/manager.hpp"

namespace zvk_frontend::disc {

class Disc final : public zvk_vrell::draw::Assets {
public:
    // `vfs` must outlive the record.
    static Disc create(const zvk_assets::vfs::Vfs& vfs, zvk_assets::frontend::Resources resources,
                       const FontFiles& font_files, std::optional<zvk_assets::remaster::Remastered> remastered,
                       const zvk_text::FontList* font_list);
    static std::shared_ptr<Disc> shared(const zvk_assets::vfs::Vfs& vfs, zvk_assets::frontend::Resources resources,
                                        const FontFiles& font_files,
                                        std::optional<zvk_assets::remaster::Remastered> remastered,
                                        const zvk_text::FontList* font_list);

    Disc(Disc&&) = default;
    Disc& operator=(Disc&&) = delete;
    Disc(const Disc&) = delete;

    // The picture a reference names, decoded on first use: its cache key
    // and old size; none when there is no picture. (`texture` of the
    // drawing's interface is this without the key.)
    std::optional<std::pair<std::string, OldSize>> keyed_texture(const zvk_vrell::draw::TexRef& tex) const;
    // The same for a game path given directly.
    std::optional<OldSize> texture_at(std::string_view path) const;
    // The cached picture of a key; see the note above on releasing it.
    const Shown* shown(std::string_view key) const;
    // Removes the key's entry and logs the key, looked up or not.
    void drop_texture(std::string_view key);
    // The keys dropped from `cursor` on, and the cursor after them.
    std::pair<std::vector<std::string>, std::size_t> dropped(std::size_t cursor) const;
    // Stores an image reference under its name hash and returns the id.
    std::uint32_t add_image(std::string_view reference);
    // Makes the map the crops in force; the cut pictures of changed crops
    // are dropped.
    void set_crops(const crops::CropMap& map);
    static std::string resource_spec(std::uint32_t script_key, std::uint32_t resource_id);

    const zvk_formats::ffn::Ffn* bitmap_font(std::uint32_t id) const;
    const VectorFont* vector_font(std::uint32_t id) const;
    void set_screen(std::uint32_t width, std::uint32_t height);

    // Marks the package folders of the load sets that the manager's screens
    // name, then decodes the replacements of newly loaded folders on up to
    // `parallelism` scoped worker threads. Every frame.
    void set_loaded(const zvk_vrell::screens::Manager& manager, std::span<const zvk_formats::flow::LoadSet> load_sets);
    // For a tool without a screen flow: the folders whose candidate files
    // are chosen. Every package still counts as loaded.
    void set_loaded_folders(std::set<std::string, std::less<>> folders);
    // True for every folder while no load sets are known.
    bool package_loaded(std::string_view folder) const;
    bool stadium_loaded() const;
    std::vector<std::string> stadium_group() const;
    // The game path of the front-end stadium's hoop model.
    std::string hoop_model() const;

    // zvk_vrell::draw::Assets
    std::optional<std::pair<std::uint16_t, std::uint16_t>> texture(const zvk_vrell::draw::TexRef& tex) const override;
    const zvk_vrell::layout::Metrics* font(std::uint32_t id) const override;
    void refresh_choices(
        const std::function<std::optional<std::uint32_t>(std::uint64_t, std::uint32_t)>& choose) override;

    const zvk_assets::vfs::Vfs* vfs;
    zvk_assets::frontend::Resources resources;
    std::optional<zvk_assets::remaster::Remastered> remastered;
    std::map<std::uint32_t, zvk_formats::ffn::Ffn> bitmap_fonts;
    std::map<std::uint32_t, VectorFont> vector_fonts;
    // Searched by any text: set_loaded walks every replacement's folder each frame.
    std::set<std::string, std::less<>> loaded;
    std::vector<std::string> stadium_folders;
    bool packages_known = false;
    // Found by any text, without making a string per lookup.
    mutable zvk_core::TextMap<std::optional<Shown>> textures;
    std::unordered_map<std::uint32_t, std::string> images;
    crops::CropMap crops;
    std::vector<std::string> drop_log;
    // Threads preloading may use; the machine's (1 when unknown) unless set.
    std::size_t parallelism = 1;

private:
    Disc(const zvk_assets::vfs::Vfs& vfs, zvk_assets::frontend::Resources resources, Fonts fonts,
         std::optional<zvk_assets::remaster::Remastered> remastered);

    // The bitmap fonts as metrics, beside the fonts they borrow.
    std::map<std::uint32_t, zvk_vrell::layout::FfnMetrics> bitmap_metrics_;

    std::optional<std::string> resolve(std::uint32_t script_key, std::uint32_t resource_id, std::uint8_t choice) const;
    const std::optional<Shown>& cached(const std::string& key) const;
    const std::optional<Shown>& cached_image(const std::string& key) const;
    void preload();
    const zvk_assets::remaster::Remastered* replacements() const { return remastered ? &*remastered : nullptr; }
};

}  // namespace zvk_frontend::disc
