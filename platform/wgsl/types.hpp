#pragma once
// WGSL types, interned in one table per module so that equal types have equal
// ids, with the memory layout rules of the language (alignment, size, stride).

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace wgsl {

using TypeId = int;
inline constexpr TypeId kNoType = -1;

enum class Scalar { Bool, I32, U32, F32, AbstractInt, AbstractFloat };
enum class AddressSpace { Function, Private, Workgroup, Uniform, Storage, Handle };
enum class Access { Read, Write, ReadWrite };
enum class TexDim { D1, D2, D2Array, D3, Cube, CubeArray };

struct StructField {
    std::string name;
    TypeId type = kNoType;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;   // the member's size, @size included
    std::uint32_t align = 0;  // the member's alignment, @align included
    // Where the member carries an IO attribute (entry point structs).
    int location = -1;
    std::string builtin;
    std::string interpolate;  // "flat", "linear", "perspective" or empty
    std::string sampling;     // "center", "centroid", "sample" or empty
    bool invariant = false;
};

struct Type {
    enum class Kind {
        Void, Scalar, Vector, Matrix, Array, RuntimeArray, Struct, Pointer,
        Sampler, ComparisonSampler, Texture, DepthTexture, StorageTexture
    };
    Kind kind = Kind::Void;
    Scalar scalar = Scalar::F32;  // Scalar, Vector, Matrix; a texture's sampled type
    std::uint32_t n = 0;          // vector size, matrix columns
    std::uint32_t rows = 0;       // matrix rows
    TypeId elem = kNoType;        // Array, RuntimeArray, Pointer
    std::uint32_t count = 0;      // Array
    // Struct
    std::string name;
    std::vector<StructField> fields;
    std::uint32_t struct_size = 0;
    std::uint32_t struct_align = 0;
    // Pointer
    AddressSpace space = AddressSpace::Function;
    Access access = Access::ReadWrite;
    // Textures
    TexDim dim = TexDim::D2;
    bool multisampled = false;
    std::string format;  // storage textures: "rgba8unorm", ...
    // How many arrays, pointers and structs lie one inside the other here;
    // the table sets it. The shape questions below recurse this deep.
    std::uint32_t depth = 0;
};

class TypeTable {
public:
    TypeTable();

    // An id the table never made (kNoType where a broken shader left a type
    // unset) reads as void rather than outside the table.
    const Type& at(TypeId id) const {
        const auto i = static_cast<std::size_t>(id);
        return i < types_.size() ? types_[i] : types_[0];
    }
    std::size_t size() const { return types_.size(); }

    // Structs are never merged: each declaration is its own type.
    TypeId add_struct(Type type);
    TypeId intern(const Type& type);

    TypeId void_type() const { return 0; }
    TypeId scalar(Scalar s);
    TypeId vec(std::uint32_t n, Scalar s);
    TypeId mat(std::uint32_t cols, std::uint32_t rows, Scalar s = Scalar::F32);
    TypeId array(TypeId elem, std::uint32_t count);
    TypeId runtime_array(TypeId elem);
    TypeId pointer(AddressSpace space, TypeId elem, Access access);

    // WGSL's spelling: "vec3<f32>", "array<f32, 4>", "Frame".
    std::string name(TypeId id) const;

    // Layout (WGSL's AlignOf / SizeOf). A runtime-sized array counts as one
    // element, so the size of a type holding one is its smallest binding size.
    std::uint32_t align_of(TypeId id) const;
    std::uint32_t size_of(TypeId id) const;
    std::uint32_t stride_of(TypeId array_id) const;

    // Shape questions.
    bool is_scalar(TypeId id) const;
    bool is_numeric_scalar(TypeId id) const;
    bool is_abstract(TypeId id) const;  // holds an abstract scalar anywhere
    bool is_constructible(TypeId id) const;
    bool is_host_shareable(TypeId id) const;
    bool has_runtime_array(TypeId id) const;
    // The scalar of a scalar, vector or matrix (Bool otherwise, check shape first).
    Scalar scalar_of(TypeId id) const;
    // The same shape with its scalar replaced (vectors, matrices, arrays, scalars).
    TypeId with_scalar(TypeId id, Scalar s);
    // Abstract scalars replaced by i32 and f32.
    TypeId concrete(TypeId id);

private:
    std::vector<Type> types_;
    // Every type but the structs, by what tells equal types apart, so that
    // interning stays quick in a module of many types.
    std::unordered_map<std::string, TypeId> index_;
};

std::uint32_t round_up(std::uint32_t align, std::uint32_t value);
const char* scalar_name(Scalar s);

}  // namespace wgsl
