/*
 * Reads and writes a folder's shader list as ron text, and gathers the entries of a whole stack of
 * packs. Reading goes from file text through the ron parser to read_shader_list, whose item
 * readers fill one entry each; writing goes back through to_value and to_text to a replaced file.
 * The gathering functions differ in the direction they walk the packs, and both use gather, which
 * reads each list from disk again on every call. Slot names come from shader_stem, so entries of
 * different folders can share one.
 */
#include "zvk_packs/shader_list.hpp"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "ron/parse.hpp"
#include "ron/read.hpp"
#include "ron/write.hpp"
#include "zvk_core/text.hpp"
#include "zvk_packs/read_text.hpp"
#include "zvk_packs/replace_file.hpp"
#include "zvk_packs/texts.hpp"

namespace zvk_packs {

namespace {

using ron::Value;

constexpr const char* file_name = "shaders.ron";

// Each item of the list field `field` read by `read_item`; an absent field
// leaves `out` empty.
template <class Item, class ReadItem>
ron::Result<void> read_list(const ron::Record& rec, std::string_view field, std::vector<Item>& out,
                            ReadItem read_item) {
    // Three outcomes matter here: an error such as a field given twice, a null pointer for an
    // absent field, and a value that must be a list.
    auto value = rec.find(field);
    if (!value) return tl::unexpected(value.error());
    if (!*value) return {};
    auto items = ron::as_list(**value);
    if (!items) return tl::unexpected(items.error());
    for (const Value& v : **items) {
        Item item{};
        // The first bad item ends the read with the earlier items already in `out`.
        // read_shader_list then returns the error and drops the half-filled list.
        if (auto ok = read_item(v, item); !ok) return ok;
        out.push_back(std::move(item));
    }
    return {};
}

ron::Result<void> read_material(const Value& v, MaterialShaderEntry& out) {
    auto rec = ron::Record::open(v, "Material");
    if (!rec) return tl::unexpected(rec.error());
    // The reads in the braces run from left to right, and all of them run even when an earlier one
    // fails; first_error then picks from the finished results.
    return ron::first_error({
        rec->get("file", out.file),
        rec->get("textures", out.textures),
        rec->get("materials", out.materials),
    });
}

ron::Result<void> read_param(const Value& v, float& out) {
    auto f = ron::as_f32(v);
    if (!f) return tl::unexpected(f.error());
    out = *f;
    return {};
}

ron::Result<void> read_post(const Value& v, PostPassEntry& out) {
    auto rec = ron::Record::open(v, "Post");
    if (!rec) return tl::unexpected(rec.error());
    return ron::first_error({
        rec->get("file", out.file),
        read_list(*rec, "params", out.params, read_param),
    });
}

ron::Result<ShaderList> read_shader_list(const Value& v) {
    auto rec = ron::Record::open(v, "Shaders");
    if (!rec) return tl::unexpected(rec.error());
    ShaderList list;
    auto ok = ron::first_error({
        read_list(*rec, "materials", list.materials, read_material),
        read_list(*rec, "post", list.post, read_post),
    });
    if (!ok) return tl::unexpected(ok.error());
    return list;
}

Value strings(const std::vector<std::string>& texts) {
    std::vector<Value> items;
    for (const auto& t : texts)
        items.push_back(Value::of_string(t));
    return Value::list(std::move(items));
}

// Empty lists are written out as "textures: []" rather than left out. The order of the fields here
// is the order in the file, which the tests compare character by character.
Value to_value(const ShaderList& list) {
    std::vector<Value> materials;
    for (const MaterialShaderEntry& m : list.materials)
        materials.push_back(Value::record("Material", {
                                                          {"file", Value::of_string(m.file)},
                                                          {"textures", strings(m.textures)},
                                                          {"materials", strings(m.materials)},
                                                      }));
    std::vector<Value> post;
    for (const PostPassEntry& p : list.post) {
        std::vector<Value> params;
        for (float f : p.params)
            params.push_back(Value::of_f32(f));
        post.push_back(Value::record("Post", {
                                                 {"file", Value::of_string(p.file)},
                                                 {"params", Value::list(std::move(params))},
                                             }));
    }
    return Value::record("Shaders", {
                                        {"materials", Value::list(std::move(materials))},
                                        {"post", Value::list(std::move(post))},
                                    });
}

template <class Entry>
void gather(const Pack& pack, std::vector<StackEntry<Entry>>& out, std::vector<Entry> ShaderList::*entries) {
    // The pointer to member picks which of the two lists to take, so one walk serves both entry
    // types. The entries can be moved out because `list` is a local copy read just for this call.
    const auto folder = pack.part("shaders");
    if (!folder) return;
    auto list = ShaderList::read(*folder);
    if (!list) return;
    for (Entry& e : (*list).*entries)
        out.push_back(StackEntry<Entry>{pack.manifest.id, *folder, std::move(e)});
}

}  // namespace

std::string shader_stem(std::string_view file) {
    const std::size_t slash = file.rfind('/');
    std::string_view stem = slash == std::string_view::npos ? file : file.substr(slash + 1);
    // Suffixes come off one at a time: "grade.wgsl.wgsl" becomes "grade.wgsl", then "grade". The
    // size test stops the loop on a short or empty stem, as when ".wgsl" has become "".
    // Lower-casing comes last, so "Glow.WGSL" keeps its ending and gives "glow.wgsl".
    constexpr std::string_view ext = ".wgsl";
    while (stem.size() >= ext.size() && stem.substr(stem.size() - ext.size()) == ext)
        stem.remove_suffix(ext.size());
    return zvk_core::ascii_lower(stem);
}

std::string MaterialShaderEntry::slot() const { return fmt::format("shader/material/{}", shader_stem(file)); }

std::string PostPassEntry::slot(std::string_view pack_id) const {
    return fmt::format("shader/post/{}/{}", pack_id, shader_stem(file));
}

Result<ShaderList> ShaderList::read(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / file_name;
    auto text = detail::read_text_if_there(path);
    if (!text) return zvk_core::fail(text.error());
    // A good result without text means that the file is not there, which differs from an empty
    // file: that one still goes to the parser.
    if (!*text) return ShaderList{};
    auto doc = ron::parse(**text);
    if (!doc) return zvk_core::fail(Error{fmt::format("{}: {}", detail::shown(path), doc.error().text())});
    auto list = read_shader_list(doc->value);
    if (!list) return zvk_core::fail(Error{fmt::format("{}: {}", detail::shown(path), list.error().text())});
    return std::move(*list);
}

std::string ShaderList::to_text() const {
    auto text = ron::write_pretty(to_value(*this));
    if (!text) {
        // Only names, texts and floats go in, all of which the writer takes.
        std::fputs("a shader list always serialises\n", stderr);
        // The function returns a plain string and so has no way to report an error to its caller.
        std::abort();
    }
    return *text + "\n";
}

Result<void> ShaderList::write(const std::filesystem::path& folder) const {
    const std::string text = to_text();
    std::error_code ec;
    // A folder that already exists is no error here. This must come before replace_file, whose
    // ".part" file is made in the same folder.
    std::filesystem::create_directories(folder, ec);
    if (ec) return zvk_core::fail(Error{fmt::format("{}: {}", detail::shown(folder), ec.message())});
    const std::filesystem::path path = folder / file_name;
    if (auto ok = detail::replace_file(path, text); !ok)
        return zvk_core::fail(Error{fmt::format("{}: {}", detail::shown(path), ok.error().text())});
    return {};
}

std::vector<StackEntry<PostPassEntry>> post_passes(const Stack& stack) {
    std::vector<StackEntry<PostPassEntry>> out;
    // stack.packs runs from top to bottom, so the reverse walk puts the bottom pack first. Only
    // the packs are reversed: with a above b, the result is b1, b2, a1, a2.
    for (auto pack = stack.packs.rbegin(); pack != stack.packs.rend(); ++pack)
        gather(*pack, out, &ShaderList::post);
    return out;
}

std::vector<StackEntry<MaterialShaderEntry>> material_shaders(const Stack& stack) {
    std::vector<StackEntry<MaterialShaderEntry>> out;
    for (const Pack& pack : stack.packs)
        gather(pack, out, &ShaderList::materials);
    return out;
}

}  // namespace zvk_packs
