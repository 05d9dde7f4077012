#include "wgsl/test_files.hpp"

#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

extern "C" const char* __lsan_default_suppressions() {
    // The software Vulkan driver's compiler keeps caches for the life of the process.
    return "leak:libvulkan_lvp\nleak:libLLVM\nleak:libvulkan.so\n";
}

namespace {

// The driver stays loaded past the loader's unload, so that leak reports can
// name it (and the suppressions above match).
const bool kDriverPinned = ::dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE) != nullptr;

}  // namespace

namespace wgsl_test {

bool driver_pinned() { return kDriverPinned; }

std::string read_testdata(const std::string& relative) {
    std::ifstream in(std::filesystem::path(WGSL_TESTDATA) / relative, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string spirv_val(const std::vector<std::uint32_t>& words) {
    static int counter = 0;
    const auto path = std::filesystem::temp_directory_path() /
                      ("wgsl-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".spv");
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(words.size() * 4));
    }
    const std::string command = "spirv-val --target-env vulkan1.1 '" + path.string() + "' 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "spirv-val could not be run";
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
    const int status = ::pclose(pipe);
    std::filesystem::remove(path);
    if (status != 0 && output.empty()) output = "spirv-val failed";
    return status == 0 ? std::string() : output;
}

}  // namespace wgsl_test
