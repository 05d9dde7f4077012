#pragma once
// Where the memory card keeps its save image: a card in RAM, which every
// host starts with, and a card that keeps the image in one file of the
// player's save folder. Every file-system failure becomes one of the
// answers below; none stops the front end. Main thread only.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zvk_core/result.hpp"

namespace zvk_vrell::memcard {

struct ReadError {
    bool present = false;  // false: no save is there; true: one is there but could not be read
    bool operator==(const ReadError&) const = default;
};

inline constexpr std::uint8_t kWriteNotOpened = 0, kWriteFailed = 1, kWritten = 2;

class CardIo {
public:
    virtual ~CardIo() = default;
    // None when the card cannot take a save.
    virtual std::optional<std::uint64_t> free_bytes() = 0;
    virtual bool exists() = 0;
    // At most `max` bytes of the save.
    virtual zvk_core::Result<std::vector<std::uint8_t>, ReadError> read(std::uint64_t max) = 0;
    // kWriteNotOpened, kWriteFailed or kWritten.
    virtual std::uint8_t write(std::span<const std::uint8_t> bytes) = 0;
    // Whether a save was removed.
    virtual bool remove() = 0;
};

class MemoryCard final : public CardIo {
public:
    std::optional<std::uint64_t> free_bytes() override;
    bool exists() override { return image.has_value(); }
    zvk_core::Result<std::vector<std::uint8_t>, ReadError> read(std::uint64_t max) override;
    std::uint8_t write(std::span<const std::uint8_t> bytes) override;
    bool remove() override;

    std::optional<std::uint64_t> free_space;  // none: unlimited
    std::optional<std::vector<std::uint8_t>> image;
    std::uint8_t forced_status = kWritten;  // kWritten: none forced
};

// The save is `folder`/title. The card file it replaces or removes stays
// beside it as title + ".old" (replacing an older one), so a save that a
// script deletes or overwrites by mistake can still be brought back by hand.
class DirCard final : public CardIo {
public:
    // USERPROFILE, else HOME, then "Documents"/"Ovra Games Saves"/title;
    // none without either, or when the title is not one plain path part.
    static std::optional<DirCard> documents(std::string_view title);
    DirCard(std::filesystem::path folder, std::filesystem::path file);

    std::optional<std::uint64_t> free_bytes() override;
    bool exists() override;
    zvk_core::Result<std::vector<std::uint8_t>, ReadError> read(std::uint64_t max) override;
    // Through a synced temporary renamed over the save: a failure leaves the
    // old save whole and no temporary behind.
    std::uint8_t write(std::span<const std::uint8_t> bytes) override;
    bool remove() override;

    const std::filesystem::path& folder() const { return folder_; }
    const std::filesystem::path& file() const { return file_; }
    std::filesystem::path old_file() const;

private:
    std::filesystem::path folder_;
    std::filesystem::path file_;
};

}  // namespace zvk_vrell::memcard
