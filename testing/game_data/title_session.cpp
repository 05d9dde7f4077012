/*
 * Writes the front end and its packs under a folder, opens that folder as a file system, and
 * starts the title's flow on it. Each step builds on the ones before, and the first that fails
 * ends the run with an error text.
 */
#include "testing/game_data/title_session.hpp"

#include <optional>

#include "testing/game_data/areas.hpp"
#include "testing/game_data/sink.hpp"
#include "zvk_frontend/disc/fonts.hpp"

namespace zvk_testing::game_data {

zvk_core::Result<std::unique_ptr<TitleSession>, std::string> title_session(const std::filesystem::path& root) {
    Sink sink(root);
    write_frontend(sink);
    write_fe_packs(sink);
    if (auto written = sink.status(); !written) return tl::unexpected(written.error());
    auto vfs = zvk_assets::vfs::Vfs::open(root);
    if (!vfs) return tl::unexpected(vfs.error().text());
    auto fonts = zvk_text::FontList::read(root / "packs/test.frontend/fonts.txt");
    if (!fonts) return tl::unexpected(std::string("the fixture pack's font list does not read"));
    // Made before the flow and the disc, because both are given the record's own members and not
    // the locals that are moved from here.
    auto s = std::unique_ptr<TitleSession>(new TitleSession{std::move(*vfs), {}, std::move(*fonts), {}, {}});
    const std::filesystem::path exe[] = {root / "ZVK.exe"};
    auto flow = zvk_frontend::session::start_flow_in(s->vfs, exe, "Title", std::nullopt);
    if (!flow) return tl::unexpected(flow.error());
    s->flow = std::move(*flow);
    s->disc = zvk_frontend::disc::Disc::shared(s->vfs, s->flow.resources,
                                               zvk_frontend::disc::font_files(s->vfs, s->flow.resources), std::nullopt,
                                               &s->fonts);
    // The draw list below shows the flow as these three frames leave it.
    for (int i = 0; i < 3; ++i) s->flow.manager.frame(s->flow.host, s->flow.vm);
    s->title = s->flow.draw(s->disc);
    return s;
}

}  // namespace zvk_testing::game_data
