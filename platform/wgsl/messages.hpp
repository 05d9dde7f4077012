#pragma once
// Compilation messages in WebGPU's form (GPUCompilationMessage), for the GPU
// layer's shader-module creation to report: places in UTF-16 code units.

#include "wgsl/error.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wgsl {

enum class MessageType { Error, Warning, Info };

struct CompilationMessage {
    std::string message;
    MessageType type = MessageType::Error;
    std::uint64_t line_num = 0;  // from 1; 0 when the message has no place
    std::uint64_t line_pos = 0;  // from 1, in UTF-16 code units
    std::uint64_t offset = 0;    // from the start of the text, in UTF-16 code units
    std::uint64_t length = 0;    // of the token at the place, in UTF-16 code units
};

// The messages of one failed load or compile of `source` (one per error).
std::vector<CompilationMessage> compilation_messages(std::string_view source, const Error& error);

}  // namespace wgsl
