// The controller's clip table of one animation set.

#include "zvk_anim/control.hpp"
#include "zvk_core/text.hpp"

namespace zvk_anim::control {

namespace {

// The first list in file order wins, compared in lower case, and lists without a name are passed
// over. The result points into the file's own lists, so it must not outlive them.
const zvk_formats::btf::TriggerList* list_named(const zvk_formats::btf::Btf& file, const std::string& name) {
    const std::string key = zvk_core::ascii_lower(name);
    for (const auto& list : file.lists) {
        if (list.name && zvk_core::ascii_lower(*list.name) == key) return &list;
    }
    return nullptr;
}

}  // namespace

zvk_formats::util::Result<std::vector<SetClip>> decode_set(const zvk_formats::fas::Fas& set,
                                                           const zvk_formats::btf::Btf* triggers,
                                                           const zvk_formats::fas::Sfa* streamed) {
    std::vector<SetClip> clips;
    clips.reserve(set.anims.size());
    for (const auto& anim : set.anims) {
        clips.push_back({anim.name, nullptr, static_cast<std::int32_t>(anim.first_frame),
                         static_cast<std::int32_t>(anim.end_frame), anim.fps});
    }
    // The position in the table doubles as the animation's index for decoding, so both must keep
    // the order of the set.
    for (std::size_t i = 0; i < clips.size(); ++i) {
        auto data = std::make_shared<play::ClipData>();
        if (triggers && clips[i].name) {
            if (const auto* list = list_named(*triggers, *clips[i].name)) {
                data->triggers = trigger::TriggerList::from_btf(list->triggers);
            }
        }
        auto clip = Clip::decode(set, i, streamed);
        // Entries already decoded are dropped with the table; callers never see a null clip.
        if (!clip) return zvk_formats::util::fail(clip.error());
        // Must come before the move below, which empties the decoded clip. Packing here also
        // spares State::packed_of the work during evaluation.
        data->packed = pose::pack(*clip);
        data->clip = std::move(*clip);
        clips[i].clip = std::move(data);
    }
    return clips;
}

}  // namespace zvk_anim::control
