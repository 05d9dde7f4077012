#pragma once
// What the front end queues between its parts in one frame: events for the
// objects' handlers, script calls left for later (a layer wipe's end) and
// the scripts' requests to the screen manager.

#include <cstddef>
#include <cstdint>

namespace zvk_vrell::frontend {

enum class EventKind : std::uint8_t { Selected = 0, Deselected = 1, Buttons = 2, Accept = 3, Back = 4 };

struct FeEvent {
    EventKind kind = EventKind::Selected;
    // The pad port (0 or 1); 0 for selection events; a wipe watcher's
    // `once` flag for its event.
    std::uint8_t port = 0;
    // Selection events: the object id; buttons: 1 released, 2 pressed; a
    // wipe watcher's event: the watcher's key.
    std::uint32_t value = 0;
    // `Buttons` only: the button mask; a wipe watcher's event: the bits of
    // its f32 level.
    std::uint32_t mask = 0;
    bool operator==(const FeEvent&) const = default;
};

struct Callback {
    std::size_t script = 0;      // index of a script in the machine
    std::uint32_t function = 0;  // name key
    std::uint32_t argument = 0;  // an object handle
    bool operator==(const Callback&) const = default;
};

// One screen request a native leaves for the screen manager.
struct Request {
    enum : std::uint8_t { Exit = 0, ExitToNode = 1, JumpToNode = 2, PreTransitionDone = 3, ReadyToExit = 4 };
    std::uint8_t kind = Exit;
    std::uint8_t flag = 0;   // the request's boolean argument
    std::uint32_t node = 0;  // a flow node's name key
    std::size_t layer = 0;   // whose script made it
    bool operator==(const Request&) const = default;
};

}  // namespace zvk_vrell::frontend
