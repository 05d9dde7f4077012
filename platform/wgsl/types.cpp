/*
 * Builds and queries the table in which a type is a small integer id. The factory methods fill in
 * a Type and pass it to intern, which turns its distinguishing fields into a text key and returns
 * the existing id or appends a new entry; structs bypass the key and get a fresh id each time.
 * Entries refer to their element and member types by id, so those have to be added first, and the
 * naming, layout and shape queries recurse through these ids. Adding a type can move the storage,
 * so a reference obtained from at() must not be held across a call that interns.
 */
#include "wgsl/types.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace wgsl {

namespace {

// The fields that make two types of a kind the same type, as text.
std::string identity(const Type& t) {
    const int kind = static_cast<int>(t.kind);
    switch (t.kind) {
    case Type::Kind::Void:
    case Type::Kind::Sampler:
    case Type::Kind::ComparisonSampler:
        return fmt::format("{}", kind);
    case Type::Kind::Scalar:
        return fmt::format("{} {}", kind, static_cast<int>(t.scalar));
    case Type::Kind::Vector:
    case Type::Kind::Matrix:
        // For vec3<f32> this gives "2 3 3 0": kind, scalar, size, and no rows. The spaces matter,
        // as without them element 1 with count 23 and element 12 with count 3 would share a key.
        return fmt::format("{} {} {} {}", kind, static_cast<int>(t.scalar), t.n, t.kind == Type::Kind::Matrix ? t.rows : 0);
    case Type::Kind::Array:
        return fmt::format("{} {} {}", kind, t.elem, t.count);
    case Type::Kind::RuntimeArray:
        return fmt::format("{} {}", kind, t.elem);
    case Type::Kind::Struct:
        // Structs have no key; intern sends them to add_struct before it would ask for one.
        break;
    case Type::Kind::Pointer:
        return fmt::format("{} {} {} {}", kind, t.elem, static_cast<int>(t.space), static_cast<int>(t.access));
    case Type::Kind::Texture:
        return fmt::format("{} {} {} {}", kind, static_cast<int>(t.dim), static_cast<int>(t.scalar), t.multisampled);
    case Type::Kind::DepthTexture:
        return fmt::format("{} {} {}", kind, static_cast<int>(t.dim), t.multisampled);
    case Type::Kind::StorageTexture:
        return fmt::format("{} {} {} {}", kind, static_cast<int>(t.dim), static_cast<int>(t.access), t.format);
    }
    return {};
}

const char* space_name(AddressSpace s) {
    switch (s) {
    case AddressSpace::Function: return "function";
    case AddressSpace::Private: return "private";
    case AddressSpace::Workgroup: return "workgroup";
    case AddressSpace::Uniform: return "uniform";
    case AddressSpace::Storage: return "storage";
    case AddressSpace::Handle: return "handle";
    }
    return "?";
}

const char* access_name(Access a) {
    switch (a) {
    case Access::Read: return "read";
    case Access::Write: return "write";
    case Access::ReadWrite: return "read_write";
    }
    return "?";
}

const char* dim_suffix(TexDim d) {
    switch (d) {
    case TexDim::D1: return "1d";
    case TexDim::D2: return "2d";
    case TexDim::D2Array: return "2d_array";
    case TexDim::D3: return "3d";
    case TexDim::Cube: return "cube";
    case TexDim::CubeArray: return "cube_array";
    }
    return "?";
}

}  // namespace

// Integer division does the rounding, so the alignment need not be a power of two: round_up(16,
// 12) is 27 / 16 * 16 = 16. An alignment of 0 leaves the value alone instead of dividing by zero.
std::uint32_t round_up(std::uint32_t align, std::uint32_t value) {
    if (align == 0) return value;
    return (value + align - 1) / align * align;
}

const char* scalar_name(Scalar s) {
    switch (s) {
    case Scalar::Bool: return "bool";
    case Scalar::I32: return "i32";
    case Scalar::U32: return "u32";
    case Scalar::F32: return "f32";
    case Scalar::AbstractInt: return "AbstractInt";
    case Scalar::AbstractFloat: return "AbstractFloat";
    }
    return "?";
}

TypeTable::TypeTable() {
    // Void has to be the first entry: void_type() returns 0, and at() falls back to entry 0 for
    // ids outside the table. Indexing it makes interning a void Type return 0 as well.
    types_.push_back(Type{});
    index_.emplace(identity(types_.back()), 0);
}

TypeId TypeTable::add_struct(Type type) {
    type.kind = Type::Kind::Struct;
    type.depth = 1;
    // One more than the deepest member: a struct of scalars has depth 1, one that holds an
    // array<f32, 4> has depth 2. The size, alignment and member offsets are stored as the caller
    // set them.
    for (const StructField& f : type.fields) type.depth = std::max(type.depth, at(f.type).depth + 1);
    types_.push_back(std::move(type));
    return static_cast<TypeId>(types_.size() - 1);
}

TypeId TypeTable::intern(const Type& type) {
    if (type.kind == Type::Kind::Struct) return add_struct(type);
    // The id offered is the position the type will take if it is new, so the push_back below must
    // follow with nothing added in between. For a known key, emplace changes nothing and the
    // stored id is returned.
    auto [it, added_now] = index_.emplace(identity(type), static_cast<TypeId>(types_.size()));
    if (!added_now) return it->second;
    types_.push_back(type);
    Type& added = types_.back();
    const bool holds = added.kind == Type::Kind::Array || added.kind == Type::Kind::RuntimeArray ||
                       added.kind == Type::Kind::Pointer;
    // Replaces whatever depth the caller passed. array<array<f32, 4>, 2> gets 2, from 0 for f32
    // and 1 for the inner array.
    added.depth = holds ? at(added.elem).depth + 1 : 0;
    return static_cast<TypeId>(types_.size() - 1);
}

TypeId TypeTable::scalar(Scalar s) {
    Type t;
    t.kind = Type::Kind::Scalar;
    t.scalar = s;
    return intern(t);
}

TypeId TypeTable::vec(std::uint32_t n, Scalar s) {
    Type t;
    t.kind = Type::Kind::Vector;
    t.scalar = s;
    t.n = n;
    return intern(t);
}

TypeId TypeTable::mat(std::uint32_t cols, std::uint32_t rows, Scalar s) {
    Type t;
    t.kind = Type::Kind::Matrix;
    t.scalar = s;
    t.n = cols;
    t.rows = rows;
    return intern(t);
}

TypeId TypeTable::array(TypeId elem, std::uint32_t count) {
    Type t;
    t.kind = Type::Kind::Array;
    t.elem = elem;
    t.count = count;
    return intern(t);
}

TypeId TypeTable::runtime_array(TypeId elem) {
    Type t;
    t.kind = Type::Kind::RuntimeArray;
    t.elem = elem;
    return intern(t);
}

TypeId TypeTable::pointer(AddressSpace space, TypeId elem, Access access) {
    Type t;
    t.kind = Type::Kind::Pointer;
    t.space = space;
    t.elem = elem;
    t.access = access;
    return intern(t);
}

std::string TypeTable::name(TypeId id) const {
    // Tested before at(), which would otherwise report an unset type as "void".
    if (id == kNoType) return "<unknown>";
    const Type& t = at(id);
    switch (t.kind) {
    case Type::Kind::Void: return "void";
    case Type::Kind::Scalar: return scalar_name(t.scalar);
    case Type::Kind::Vector: return fmt::format("vec{}<{}>", t.n, scalar_name(t.scalar));
    case Type::Kind::Matrix: return fmt::format("mat{}x{}<{}>", t.n, t.rows, scalar_name(t.scalar));
    case Type::Kind::Array: return fmt::format("array<{}, {}>", name(t.elem), t.count);
    case Type::Kind::RuntimeArray: return fmt::format("array<{}>", name(t.elem));
    case Type::Kind::Struct: return t.name;
    case Type::Kind::Pointer:
        return fmt::format("ptr<{}, {}, {}>", space_name(t.space), name(t.elem), access_name(t.access));
    case Type::Kind::Sampler: return "sampler";
    case Type::Kind::ComparisonSampler: return "sampler_comparison";
    case Type::Kind::Texture:
        return fmt::format("texture_{}{}<{}>", t.multisampled ? "multisampled_" : "", dim_suffix(t.dim),
                           scalar_name(t.scalar));
    case Type::Kind::DepthTexture:
        return fmt::format("texture_depth_{}{}", t.multisampled ? "multisampled_" : "", dim_suffix(t.dim));
    case Type::Kind::StorageTexture:
        return fmt::format("texture_storage_{}<{}, {}>", dim_suffix(t.dim), t.format, access_name(t.access));
    }
    return "?";
}

std::uint32_t TypeTable::align_of(TypeId id) const {
    const Type& t = at(id);
    switch (t.kind) {
    case Type::Kind::Scalar: return 4;
    // A three-component vector is aligned to 16 although its size is 12. A matrix takes the
    // alignment of one column, hence the test on rows below.
    case Type::Kind::Vector: return t.n == 2 ? 8 : 16;
    case Type::Kind::Matrix: return t.rows == 2 ? 8 : 16;
    case Type::Kind::Array:
    case Type::Kind::RuntimeArray: return align_of(t.elem);
    case Type::Kind::Struct: return t.struct_align;
    default: return 4;
    }
}

std::uint32_t TypeTable::size_of(TypeId id) const {
    const Type& t = at(id);
    switch (t.kind) {
    case Type::Kind::Scalar: return 4;
    case Type::Kind::Vector: return 4 * t.n;
    // Each column is padded to the column alignment: mat3x3<f32> takes 3 * 16 = 48 bytes, while
    // mat3x2<f32> takes 3 * 8 = 24.
    case Type::Kind::Matrix: return t.n * round_up(align_of(id), 4 * t.rows);
    case Type::Kind::Array: return t.count * stride_of(id);
    case Type::Kind::RuntimeArray: return stride_of(id);
    case Type::Kind::Struct: return t.struct_size;
    default: return 0;
    }
}

std::uint32_t TypeTable::stride_of(TypeId array_id) const {
    const Type& t = at(array_id);
    // The distance between elements includes padding: vec3<f32> has size 12 and alignment 16, so
    // its stride is 16 and an array of four takes 64 bytes.
    return round_up(align_of(t.elem), size_of(t.elem));
}

bool TypeTable::is_scalar(TypeId id) const { return at(id).kind == Type::Kind::Scalar; }

bool TypeTable::is_numeric_scalar(TypeId id) const {
    return is_scalar(id) && at(id).scalar != Scalar::Bool;
}

bool TypeTable::is_abstract(TypeId id) const {
    const Type& t = at(id);
    switch (t.kind) {
    case Type::Kind::Scalar:
    case Type::Kind::Vector:
    case Type::Kind::Matrix:
        return t.scalar == Scalar::AbstractInt || t.scalar == Scalar::AbstractFloat;
    // Arrays are looked through to their element, structs are not: they fall to the default and
    // answer false.
    case Type::Kind::Array: return is_abstract(t.elem);
    default: return false;
    }
}

bool TypeTable::is_constructible(TypeId id) const {
    const Type& t = at(id);
    switch (t.kind) {
    case Type::Kind::Scalar:
    case Type::Kind::Vector:
    case Type::Kind::Matrix: return true;
    case Type::Kind::Array: return is_constructible(t.elem);
    case Type::Kind::Struct:
        for (const StructField& f : t.fields) {
            if (!is_constructible(f.type)) return false;
        }
        return true;
    // Runtime-sized arrays, pointers, samplers, textures and void end up here, and one such member
    // makes the whole struct fail.
    default: return false;
    }
}

bool TypeTable::is_host_shareable(TypeId id) const {
    const Type& t = at(id);
    switch (t.kind) {
    // Leaves out bool and the abstract scalars. Unlike is_constructible, this query accepts
    // runtime-sized arrays, judging them by their element.
    case Type::Kind::Scalar: return t.scalar == Scalar::I32 || t.scalar == Scalar::U32 || t.scalar == Scalar::F32;
    case Type::Kind::Vector:
    case Type::Kind::Matrix: return t.scalar == Scalar::I32 || t.scalar == Scalar::U32 || t.scalar == Scalar::F32;
    case Type::Kind::Array:
    case Type::Kind::RuntimeArray: return is_host_shareable(t.elem);
    case Type::Kind::Struct:
        for (const StructField& f : t.fields) {
            if (!is_host_shareable(f.type)) return false;
        }
        return true;
    default: return false;
    }
}

bool TypeTable::has_runtime_array(TypeId id) const {
    const Type& t = at(id);
    if (t.kind == Type::Kind::RuntimeArray) return true;
    // Only the last member is followed, through nested structs if need be, as WGSL allows a
    // runtime-sized array in no other position.
    if (t.kind == Type::Kind::Struct && !t.fields.empty()) return has_runtime_array(t.fields.back().type);
    return false;
}

Scalar TypeTable::scalar_of(TypeId id) const {
    const Type& t = at(id);
    if (t.kind == Type::Kind::Scalar || t.kind == Type::Kind::Vector || t.kind == Type::Kind::Matrix) return t.scalar;
    // Fixed-size arrays are looked through too; a runtime-sized array gives the Bool fallback.
    if (t.kind == Type::Kind::Array) return scalar_of(t.elem);
    return Scalar::Bool;
}

TypeId TypeTable::with_scalar(TypeId id, Scalar s) {
    // A copy, not a reference: the calls below can grow types_ and move its entries while t is
    // still being read.
    const Type t = at(id);
    switch (t.kind) {
    case Type::Kind::Scalar: return scalar(s);
    case Type::Kind::Vector: return vec(t.n, s);
    case Type::Kind::Matrix: return mat(t.n, t.rows, s);
    case Type::Kind::Array: return array(with_scalar(t.elem, s), t.count);
    default: return id;
    }
}

TypeId TypeTable::concrete(TypeId id) {
    if (!is_abstract(id)) return id;
    const Type t = at(id);
    // Arrays recurse because their own scalar field is just the default F32. Without this, an
    // array of AbstractInt would be turned into an array of f32 by the line below instead of i32.
    if (t.kind == Type::Kind::Array) return array(concrete(t.elem), t.count);
    return with_scalar(id, t.scalar == Scalar::AbstractInt ? Scalar::I32 : Scalar::F32);
}

}  // namespace wgsl
