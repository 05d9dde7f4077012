/*
 * Converts a stadium's settings to and from the RON record "Stadium" in its folder. `read` passes
 * the file's text through `ron::parse` and `read_config`, and `write` hands the result of
 * `to_text` to `detail::replace_file`; both put the file's path before the reason of a failure.
 * `read_config` and `to_text` each spell out the field names, so a field added to one has to be
 * added to the other to survive a round trip.
 */
#include "zvk_packs/stadium_config.hpp"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "ron/parse.hpp"
#include "ron/read.hpp"
#include "ron/write.hpp"
#include "zvk_packs/read_text.hpp"
#include "zvk_packs/replace_file.hpp"
#include "zvk_packs/texts.hpp"

namespace zvk_packs {

namespace {

using ron::Value;

constexpr const char* file_name = "stadium.ron";

// Errors from here carry no file name; `read` adds it.
ron::Result<StadiumConfig> read_config(const Value& v) {
    auto rec = ron::Record::open(v, "Stadium");
    if (!rec) return tl::unexpected(rec.error());
    StadiumConfig c;
    // The braced list runs all four `get` calls, in order, before `first_error` picks the error to
    // report.
    auto ok = ron::first_error({
        rec->get("hoops", c.hoops),
        rec->get("flags", c.flags),
        rec->get("sky_scale", c.sky_scale),
        rec->get("far", c.far),
    });
    if (!ok) return tl::unexpected(ok.error());
    return c;
}

}  // namespace

Result<StadiumConfig> StadiumConfig::read(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / file_name;
    auto text = detail::read_text_if_there(path);
    if (!text) return zvk_core::fail(text.error());
    // Two layers: the result says whether reading worked, the optional inside whether there was a
    // file. An empty file is present, so it goes on to the parser and does not count as missing.
    if (!*text) return StadiumConfig{};
    auto doc = ron::parse(**text);
    if (!doc) return zvk_core::fail(Error{fmt::format("{}: {}", detail::shown(path), doc.error().text())});
    auto config = read_config(doc->value);
    if (!config) return zvk_core::fail(Error{fmt::format("{}: {}", detail::shown(path), config.error().text())});
    return *config;
}

std::string StadiumConfig::to_text() const {
    auto text = ron::write_pretty(Value::record("Stadium", {
                                                               {"hoops", Value::of_bool(hoops)},
                                                               {"flags", Value::of_bool(flags)},
                                                               {"sky_scale", Value::of_f32(sky_scale)},
                                                               {"far", Value::of_f32(far)},
                                                           }));
    // The text is built from two booleans and two floats, so a failure is taken as a programming
    // error and ends the process; callers get no error to handle.
    if (!text) {
        std::fputs("a stadium configuration always serialises\n", stderr);
        std::abort();
    }
    return *text + "\n";
}

Result<void> StadiumConfig::write(const std::filesystem::path& folder) const {
    const std::filesystem::path path = folder / file_name;
    if (auto ok = detail::replace_file(path, to_text()); !ok)
        return zvk_core::fail(Error{fmt::format("{}: {}", detail::shown(path), ok.error().text())});
    return {};
}

}  // namespace zvk_packs
