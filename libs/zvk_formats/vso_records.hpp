#pragma once
// The two tables a screen script carries in its data section for the engine
// to read without running it: the layer data (objects and their property
// chunks) and the resource data (textures, models and animations by name).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zvk_formats::vso {

// One record of the layer data: an object (its kind, fields, identifier,
// flags and items) or a chunk (its name and words). Nesting has no limit in
// the data, so a tree is dismantled without recursion; copies are left out
// for the same reason.
struct Layer {
    enum class Type : std::uint8_t { Object, Chunk };
    Type type = Type::Object;
    // An object.
    std::string kind;  // the four letters
    std::vector<std::uint32_t> fields;
    std::uint32_t identifier = 0;
    std::uint32_t flags = 0;
    std::vector<Layer> items;  // chunks and child objects in file order
    std::uint64_t end = 0;     // data offset just after the closing word
    // A chunk.
    std::string name;  // trailing blanks removed: "POS", "COL"
    std::vector<std::uint32_t> words;

    Layer() = default;
    Layer(Layer&&) noexcept = default;
    Layer& operator=(Layer&&) noexcept;
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;
    ~Layer();

    bool is_object() const { return type == Type::Object; }
};

struct LayerList {
    std::vector<Layer> objects;
    // How the list ended, when the old loader would not have ended it cleanly.
    std::optional<std::string> note;
};

struct Choice {
    std::string name;
    std::string second;
    std::uint32_t value = 0;
};

struct Choices {
    std::uint32_t selector = 0;  // name hash of the script function that picks an entry
    std::vector<Choice> entries;
};

struct Resource {
    std::uint32_t id = 0;
    std::string name;
    std::string second;
    std::array<std::uint8_t, 4> carried{};  // the four bytes at 12, unread here
    std::optional<Choices> choices;
};

}  // namespace zvk_formats::vso
