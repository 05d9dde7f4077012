#pragma once
// SHA-256 digests (OpenSSL's), fed in pieces.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace zvk_launcher::setup {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::span<const std::uint8_t> bytes);
    // The digest of everything fed; the object is spent afterwards.
    std::array<std::uint8_t, 32> finish();

    static std::array<std::uint8_t, 32> of(std::span<const std::uint8_t> bytes);

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

}  // namespace zvk_launcher::setup
