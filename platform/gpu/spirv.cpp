/*
 * Reads from a SPIR-V program its entry points, the resources it binds and the locations of its
 * inputs. One pass over the instructions stores types, variables and decorations by id; two loops
 * over the variables then join them. Joining waits for the end, so the order in which an id is
 * decorated, typed and used does not matter. Lengths that break the walk are errors, while a known
 * instruction with too few operands is passed over. The full rules are left to the validator that
 * shader_module.cpp runs afterwards.
 */
#include "gpu/spirv.hpp"

#include <fmt/format.h>

#include <unordered_map>

namespace gpu::detail {

namespace {

constexpr std::uint32_t magic = 0x07230203;

// The numbers are fixed by SPIR-V. Opcodes not listed here are stepped over by their length.
enum Op : std::uint32_t {
    OpEntryPoint = 15,
    OpTypeImage = 25,
    OpTypeSampler = 26,
    OpTypeSampledImage = 27,
    OpTypeArray = 28,
    OpTypeRuntimeArray = 29,
    OpTypeStruct = 30,
    OpTypePointer = 32,
    OpVariable = 59,
    OpDecorate = 71,
};

enum Decoration : std::uint32_t { Block = 2, BufferBlock = 3, Location = 30, Binding = 33, DescriptorSet = 34 };
enum StorageClass : std::uint32_t { UniformConstant = 0, Input = 1, Uniform = 2, StorageBuffer = 12 };

// The order of the first three fields matters: reflect_spirv fills them by position as {op,
// element, storage}.
struct TypeInfo {
    std::uint32_t op = 0;
    std::uint32_t element = 0;  // arrays: element type; pointers: pointee
    std::uint32_t storage = 0;  // pointers
    std::uint32_t dim = 0;      // images
    bool arrayed = false;
    std::uint32_t sampled = 0;
};

// A literal string: bytes packed little-endian, ended by a zero byte.
std::string literal(std::span<const std::uint32_t> words) {
    std::string text;
    for (std::uint32_t word : words) {
        for (int i = 0; i < 4; ++i) {
            // Shifting gives the same bytes on any host: 0x6E69616D yields 'm', 'a', 'i', 'n', and
            // the ending zero is then in the next word.
            char c = static_cast<char>((word >> (8 * i)) & 0xFF);
            if (c == '\0') return text;
            text.push_back(c);
        }
    }
    return text;
}

}  // namespace

Result<SpirvInfo> reflect_spirv(std::span<const std::uint32_t> words) {
    // The size is tested first, so empty input never reaches words[0]. Five words are the header;
    // instructions start at index 5.
    if (words.size() < 5 || words[0] != magic) {
        return fail(ErrorFilter::Validation, "shader code is not SPIR-V (bad magic or too short)");
    }
    SpirvInfo info;
    std::unordered_map<std::uint32_t, TypeInfo> types;
    std::unordered_map<std::uint32_t, std::uint32_t> sets, bindings, locations;
    std::unordered_map<std::uint32_t, bool> buffer_blocks;  // struct id -> BufferBlock
    std::vector<std::pair<std::uint32_t, std::uint32_t>> variables;  // id, pointer type

    std::size_t at = 5;
    while (at < words.size()) {
        // The upper half is the instruction's length in words, itself included, and the lower half
        // its opcode: 0x0004003B is 4 words of opcode 59, OpVariable.
        std::uint32_t count = words[at] >> 16;
        std::uint32_t op = words[at] & 0xFFFF;
        // A length of 0 would keep the loop on the same word for ever, and one past the end would
        // make the subspan below invalid.
        if (count == 0 || at + count > words.size()) {
            return fail(ErrorFilter::Validation,
                        fmt::format("SPIR-V instruction at word {} runs past the end", at));
        }
        auto operands = words.subspan(at + 1, count - 1);
        switch (op) {
        case OpEntryPoint:
            if (operands.size() >= 3) {
                // The operands are the execution model, the function's id, the name and then ids
                // of interface variables. `literal` stops at the name's zero byte and so does not
                // read those ids as text.
                info.entry_points.push_back({literal(operands.subspan(2)), operands[0]});
            }
            break;
        case OpTypeImage:
            if (operands.size() >= 7) {
                TypeInfo& type = types[operands[0]];
                type.op = op;
                type.dim = operands[2];
                type.arrayed = operands[4] != 0;
                type.sampled = operands[6];
            }
            break;
        case OpTypeSampler:
        case OpTypeStruct:
            if (!operands.empty()) types[operands[0]].op = op;
            break;
        case OpTypeSampledImage:
        case OpTypeArray:
        case OpTypeRuntimeArray:
            if (operands.size() >= 2) types[operands[0]] = TypeInfo{op, operands[1]};
            break;
        case OpTypePointer:
            // The instruction gives the storage class before the pointee and TypeInfo holds them
            // the other way round, hence operand 2 before operand 1.
            if (operands.size() >= 3) types[operands[0]] = TypeInfo{op, operands[2], operands[1]};
            break;
        case OpVariable:
            // The type comes before the variable's own id in the instruction; the pair is stored
            // as id, then type.
            if (operands.size() >= 3) variables.emplace_back(operands[1], operands[0]);
            break;
        case OpDecorate:
            if (operands.size() >= 2) {
                if (operands[1] == DescriptorSet && operands.size() >= 3) sets[operands[0]] = operands[2];
                if (operands[1] == Binding && operands.size() >= 3) bindings[operands[0]] = operands[2];
                if (operands[1] == Location && operands.size() >= 3) locations[operands[0]] = operands[2];
                if (operands[1] == BufferBlock) buffer_blocks[operands[0]] = true;
                // try_emplace leaves an existing entry alone, so Block cannot undo a BufferBlock
                // seen earlier.
                if (operands[1] == Block) buffer_blocks.try_emplace(operands[0], false);
            }
            break;
        default: break;
        }
        at += count;
    }

    // Built-in inputs carry no Location and so drop out here.
    for (auto [id, pointer_type] : variables) {
        auto pointer = types.find(pointer_type);
        auto location = locations.find(id);
        if (pointer != types.end() && pointer->second.op == OpTypePointer && pointer->second.storage == Input &&
            location != locations.end()) {
            info.input_locations.push_back(location->second);
        }
    }
    for (auto [id, pointer_type] : variables) {
        auto set = sets.find(id);
        auto binding = bindings.find(id);
        // Inputs, outputs and push constants lack a set or a binding and are no resources.
        if (set == sets.end() || binding == bindings.end()) continue;
        auto pointer = types.find(pointer_type);
        if (pointer == types.end() || pointer->second.op != OpTypePointer) continue;
        SpirvBinding entry{set->second, binding->second, SpirvResource::Other};
        // Look through arrays; bounded, since ids could form a loop in bad input.
        std::uint32_t type_id = pointer->second.element;
        for (int depth = 0; depth < 8; ++depth) {
            auto type = types.find(type_id);
            if (type == types.end()) break;
            const TypeInfo& t = type->second;
            // An array of sampled images takes three steps, array, sampled image and image, and
            // ends as Texture. When the type is unknown or eight steps do not reach the end, the
            // kind stays Other.
            if (t.op == OpTypeArray || t.op == OpTypeRuntimeArray || t.op == OpTypeSampledImage) {
                type_id = t.element;
                continue;
            }
            if (t.op == OpTypeSampler) entry.kind = SpirvResource::Sampler;
            if (t.op == OpTypeImage) {
                // SPIR-V marks an image used without a sampler with 2. The dimension 3 tested
                // below is its Cube.
                entry.kind = t.sampled == 2 ? SpirvResource::StorageTexture : SpirvResource::Texture;
                entry.arrayed = t.arrayed;
                entry.cube = t.dim == 3;
            }
            if (t.op == OpTypeStruct) {
                std::uint32_t storage = pointer->second.storage;
                auto block = buffer_blocks.find(type_id);
                bool buffer_block = block != buffer_blocks.end() && block->second;
                // Storage buffers come in two forms: the StorageBuffer class, or the older Uniform
                // class with a struct decorated BufferBlock. A struct in Uniform with plain Block
                // is a uniform buffer.
                entry.kind = storage == StorageBuffer || (storage == Uniform && buffer_block)
                                 ? SpirvResource::StorageBuffer
                                 : SpirvResource::UniformBuffer;
            }
            break;
        }
        info.bindings.push_back(entry);
    }
    return info;
}

}  // namespace gpu::detail
