/*
 * Puts together the disc assets a front-end tool draws with and gives the same shared object to
 * the host and the caller, then works out the screen fit from the picture size and tells both the
 * disc and the host.
 */
#include "zvk_game/fe/tool_disc.hpp"

#include "zvk_frontend/disc/fonts.hpp"
#include "zvk_game/fe/fonts.hpp"
#include "zvk_game/fe/screen_fit.hpp"
#include "zvk_game/fe/textures.hpp"

namespace zvk_game::fe {

std::shared_ptr<zvk_frontend::disc::Disc> tool_disc(const Args& args, const zvk_assets::vfs::Vfs& vfs,
                                                    zvk_assets::frontend::Resources resources,
                                                    zvk_vrell::frontend::FrontEnd& host) {
    // Needs resources whole, so it runs before they are moved into the disc below.
    const auto font_files = zvk_frontend::disc::font_files(vfs, resources);
    auto textures = remastered_textures(args, vfs);
    const std::optional<zvk_text::FontList> fonts = command_fonts(args);
    auto disc = zvk_frontend::disc::Disc::shared(vfs, std::move(resources), font_files, std::move(textures),
                                                 fonts ? &*fonts : nullptr);
    host.assets = disc;

    const zvk_vrell::draw::Fit fit = screen_fit(args.size.width, args.size.height);
    const auto [pw, ph] = fit.area(args.size.width, args.size.height);
    disc->set_screen(pw, ph);
    // The fit's min with its sign turned: a min of (-40, 0) gives an offset of 40 across and 0
    // down.
    host.extension = {-fit.min[0], -fit.min[1]};
    return disc;
}

}  // namespace zvk_game::fe
