/*
 * Keeps translated SPIR-V and Vulkan's pipeline cache on disk between runs. Both kinds of file
 * hold a magic, a length-prefixed body and a closing checksum, and one that fails a check is
 * treated as absent. SPIR-V is looked up by a hash of its key and confirmed by the full key stored
 * inside. Pipeline data is read when the cache is constructed and written back by the destructor
 * if it changed. Failed writes are printed and not returned, so the cache never stops its caller.
 */
#include "gpu/shader_cache.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include "wgsl/wgsl.hpp"

namespace gpu::detail {

namespace {

// Separate magics keep one kind of file from being read as the other. Changing one makes the files
// already on disk unreadable, so they count as missing.
constexpr std::uint8_t kSpirvMagic[8] = {'Z', 'V', 'K', 'S', 'P', 'V', 0, 1};
constexpr std::uint8_t kPipelineMagic[8] = {'Z', 'V', 'K', 'P', 'I', 'P', 'E', 1};
// Far above any shader or pipeline cache of this program.
constexpr std::uint64_t kMaxFile = 64u << 20;

// The multiplication wraps modulo 2^64 by design. The result names files and reveals accidental
// damage; whether two keys are equal is settled by comparing them in full.
std::uint64_t fnv1a(std::span<const std::uint8_t> bytes, std::uint64_t hash = 0xcbf29ce484222325ull) {
    for (std::uint8_t b : bytes) hash = (hash ^ b) * 0x100000001b3ull;
    return hash;
}

// A regular file of at most `limit` bytes, whole; none otherwise.
std::optional<std::vector<std::uint8_t>> read_small_file(const std::filesystem::path& path, std::uint64_t limit) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    const std::uint64_t size = std::filesystem::file_size(path, ec);
    if (ec || size > limit) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // Fails if the file could not be opened or has shrunk since its size was taken. An empty file
    // is returned as an empty vector, which checked_body then refuses.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
    return bytes;
}

// Written to "{path}.part", then renamed over `path`: readers never see
// half a file. The system's text on failure.
std::optional<std::string> publish(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::filesystem::path part = path;
    // The temporary file lies beside its target, so the rename stays within one file system.
    part += ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes what is still buffered, so a full disk may show up only here. The stream
        // must be tested after this and before the rename.
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(part, ignored);
            return std::string("could not be written");
        }
    }
    std::error_code ec;
    std::filesystem::rename(part, path, ec);
    if (!ec) return std::nullopt;
    // The text is copied first because the removal below overwrites `ec`.
    const std::string message = ec.message();
    std::filesystem::remove(part, ec);
    return message;
}

std::span<const std::uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void put64(std::vector<std::uint8_t>& out, std::uint64_t v) {
    // Lowest byte first on any host: 258 is written as 2, 1 and six zeros.
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Reads from the front of a byte span; every read checks what is left.
struct Reader {
    std::span<const std::uint8_t> rest;

    std::optional<std::span<const std::uint8_t>> take(std::uint64_t n) {
        // The length is compared in 64 bits before it is narrowed, so a damaged length cannot be
        // cut down to a plausible one. A failed read leaves `rest` as it was.
        if (n > rest.size()) return std::nullopt;
        auto part = rest.first(static_cast<std::size_t>(n));
        rest = rest.subspan(static_cast<std::size_t>(n));
        return part;
    }
    std::optional<std::uint64_t> u64() {
        auto part = take(8);
        if (!part) return std::nullopt;
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= std::uint64_t{(*part)[static_cast<std::size_t>(i)]} << (8 * i);
        return v;
    }
};

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// Magic, then a body, then the checksum of everything before it: the body
// when all three hold.
std::optional<std::span<const std::uint8_t>> checked_body(std::span<const std::uint8_t> bytes,
                                                          const std::uint8_t (&magic)[8]) {
    // Sixteen bytes are the magic and the checksum around an empty body. With fewer, the
    // subtraction and the fixed offsets below would not hold.
    if (bytes.size() < 16 || std::memcmp(bytes.data(), magic, 8) != 0) return std::nullopt;
    const auto covered = bytes.first(bytes.size() - 8);
    Reader sum{bytes.subspan(bytes.size() - 8)};
    if (sum.u64() != fnv1a(covered)) return std::nullopt;
    return covered.subspan(8);
}

std::vector<std::uint8_t> sealed(std::vector<std::uint8_t> out) {
    // The hash is computed before put64 appends to the same vector, so it covers everything but
    // itself, as checked_body expects.
    put64(out, fnv1a(out));
    return out;
}

}  // namespace

std::string spirv_key(std::string_view source, std::string_view entry_point, std::uint32_t stage) {
    // The translator's version is part of the key, so output of another version is not found. The
    // source stands last and may contain line breaks freely.
    return fmt::format("{}\n{} {}\n{}", wgsl::translator_version(), entry_point, stage, source);
}

// Two keys with the same hash share a name. The reader then sees a foreign key and reports a miss,
// and the next write replaces the file.
std::string spirv_file_name(std::string_view key) { return fmt::format("{:016x}.spv", fnv1a(as_bytes(key))); }

std::vector<std::uint8_t> spirv_file_bytes(std::string_view key, std::span<const std::uint32_t> words) {
    std::vector<std::uint8_t> out(std::begin(kSpirvMagic), std::end(kSpirvMagic));
    put64(out, key.size());
    out.insert(out.end(), key.begin(), key.end());
    put64(out, words.size());
    for (std::uint32_t w : words) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    }
    return sealed(std::move(out));
}

std::optional<std::vector<std::uint32_t>> read_spirv_file(std::span<const std::uint8_t> bytes, std::string_view key) {
    auto body = checked_body(bytes, kSpirvMagic);
    if (!body) return std::nullopt;
    Reader r{*body};
    auto key_size = r.u64();
    if (!key_size) return std::nullopt;
    auto stored_key = r.take(*key_size);
    // Both ranges are given with their ends, so keys of different length are unequal and not
    // compared past the shorter one.
    if (!stored_key || !std::equal(stored_key->begin(), stored_key->end(), key.begin(), key.end())) return std::nullopt;
    auto count = r.u64();
    // Dividing what is left avoids multiplying a stored count that could overflow. The remainder
    // needs its own test: 10 bytes give 10 / 4 = 2 and would otherwise pass for two words.
    if (!count || *count == 0 || *count != r.rest.size() / 4 || r.rest.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint32_t> words(static_cast<std::size_t>(*count));
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = le32(r.rest.data() + 4 * i);
    return words;
}

std::vector<std::uint8_t> pipeline_file_bytes(std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> out(std::begin(kPipelineMagic), std::end(kPipelineMagic));
    put64(out, data.size());
    out.insert(out.end(), data.begin(), data.end());
    return sealed(std::move(out));
}

std::optional<std::vector<std::uint8_t>> read_pipeline_file(std::span<const std::uint8_t> bytes,
                                                            const VkPhysicalDeviceProperties& device) {
    auto body = checked_body(bytes, kPipelineMagic);
    if (!body) return std::nullopt;
    Reader r{*body};
    auto size = r.u64();
    if (!size || *size != r.rest.size()) return std::nullopt;
    // Vulkan's own header: its length, version one, vendor, device and the
    // cache's UUID, which changes with the driver's build.
    const std::uint8_t* h = r.rest.data();
    // The size test comes first because the fields reach up to byte 32: four 32-bit values, then
    // the 16-byte UUID at offset 16. Data from another device or driver build is dropped.
    if (r.rest.size() < 32 || le32(h) < 32 || le32(h) > r.rest.size() || le32(h + 4) != VK_PIPELINE_CACHE_HEADER_VERSION_ONE ||
        le32(h + 8) != device.vendorID || le32(h + 12) != device.deviceID ||
        std::memcmp(h + 16, device.pipelineCacheUUID, VK_UUID_SIZE) != 0)
        return std::nullopt;
    return std::vector<std::uint8_t>(r.rest.begin(), r.rest.end());
}

ShaderCache::ShaderCache(std::filesystem::path folder, VkPhysicalDevice physical, VkDevice device)
    : folder_(std::move(folder)), device_(device) {
    vkGetPhysicalDeviceProperties(physical, &properties_);
    if (auto bytes = read_small_file(folder_ / kPipelineFile, kMaxFile)) {
        if (auto data = read_pipeline_file(*bytes, properties_)) loaded_ = std::move(*data);
    }
    VkPipelineCacheCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO};
    info.initialDataSize = loaded_.size();
    info.pInitialData = loaded_.data();
    // If the driver refuses the loaded data, a second try starts empty, and `loaded_` is cleared
    // to match. If that fails too, the handle stays null and the destructor has nothing to save.
    if (vkCreatePipelineCache(device_, &info, nullptr, &pipelines_) != VK_SUCCESS) {
        loaded_.clear();
        info.initialDataSize = 0;
        info.pInitialData = nullptr;
        if (vkCreatePipelineCache(device_, &info, nullptr, &pipelines_) != VK_SUCCESS) pipelines_ = VK_NULL_HANDLE;
    }
}

ShaderCache::~ShaderCache() {
    if (pipelines_ == VK_NULL_HANDLE) return;
    std::size_t size = 0;
    std::vector<std::uint8_t> data;
    // The first call asks only for the size and the second fetches the data. The device must still
    // exist at this point.
    if (vkGetPipelineCacheData(device_, pipelines_, &size, nullptr) == VK_SUCCESS) {
        data.resize(size);
        if (vkGetPipelineCacheData(device_, pipelines_, &size, data.data()) != VK_SUCCESS) data.clear();
        // The second call may return fewer bytes than announced, so the tail is cut off. After a
        // failure the vector is empty and stays so.
        data.resize(std::min(size, data.size()));
    }
    // Comparing with what was loaded spares a write when the run added nothing to the cache.
    if (!data.empty() && data != loaded_) write(folder_ / kPipelineFile, pipeline_file_bytes(data));
    vkDestroyPipelineCache(device_, pipelines_, nullptr);
}

// A missing, oversized, damaged or foreign file all give the same empty result, so the caller has
// only one kind of miss to handle.
std::optional<std::vector<std::uint32_t>> ShaderCache::spirv(std::string_view key) const {
    auto bytes = read_small_file(folder_ / spirv_file_name(key), kMaxFile);
    if (!bytes) return std::nullopt;
    return read_spirv_file(*bytes, key);
}

void ShaderCache::keep_spirv(std::string_view key, std::span<const std::uint32_t> words) const {
    write(folder_ / spirv_file_name(key), spirv_file_bytes(key, words));
}

void ShaderCache::write(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) const {
    std::error_code ec;
    // A folder that already exists is not an error, so this can run before each write.
    std::filesystem::create_directories(folder_, ec);
    std::string problem = ec ? ec.message() : std::string();
    if (!ec) {
        if (auto failed = publish(path, bytes)) problem = std::move(*failed);
    }
    // Only the first problem of this cache object is printed, so an unwritable folder does not
    // repeat the message for each shader.
    if (problem.empty() || told_) return;
    told_ = true;
    std::fprintf(stderr, "shader cache: %s: %s\n", path.string().c_str(), problem.c_str());
}

}  // namespace gpu::detail
