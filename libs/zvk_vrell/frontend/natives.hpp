#pragma once
// The native table: the 210 names the old scripts call, in the host's own
// order, and the handlers of the families this build answers.

#include <array>
#include <span>
#include <string_view>

#include "zvk_vrell/frontend/front_end.hpp"

namespace zvk_vrell::frontend {

inline constexpr std::size_t kNativeCount = 210;
extern const std::array<std::string_view, kNativeCount> native_names;

struct NamedHandler {
    std::string_view name;
    Handler handler = nullptr;
};

// A handler's plain answer.
inline vm::Result<Reply> done(std::uint32_t result = 0) { return Reply{result, std::nullopt}; }

std::span<const NamedHandler> datastore_natives();
std::span<const NamedHandler> engine_natives();
std::span<const NamedHandler> child_update_natives();
std::span<const NamedHandler> general_event_natives();
std::span<const NamedHandler> general_card_natives();
std::span<const NamedHandler> general_light_natives();
std::span<const NamedHandler> general_platform_natives();
std::span<const NamedHandler> general_flow_natives();
std::span<const NamedHandler> memcard_natives();

}  // namespace zvk_vrell::frontend
