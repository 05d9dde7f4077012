#include "zvk_style/theme.hpp"

#include <string>
#include <vector>

#include <imgui.h>

#include "gui/context.hpp"
#include "gui/widgets.hpp"

namespace zvk_style {
namespace {

ImVec4 hex(unsigned rgb, float alpha = 1) {
    return ImVec4(((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, alpha);
}

constexpr unsigned cream = 0xEFE4CC, gold = 0xD4A64A, dark_gold = 0x8C6A2A, pale_gold = 0xF6E3B0, ink = 0x15100B,
                   deep_brown = 0x1F1812, navy = 0x1B2740, hover_navy = 0x283A5E, pressed_navy = 0x344A76;

void colours(ImGuiStyle& style, bool compact) {
    ImGui::StyleColorsDark(&style);
    ImVec4* c = style.Colors;
    c[ImGuiCol_Text] = hex(cream);
    c[ImGuiCol_WindowBg] = hex(deep_brown);
    c[ImGuiCol_ChildBg] = hex(compact ? deep_brown : ink);
    c[ImGuiCol_PopupBg] = hex(deep_brown);
    c[ImGuiCol_Border] = hex(dark_gold);
    c[ImGuiCol_TextSelectedBg] = hex(gold, 115 / 255.0f);
    c[ImGuiCol_NavHighlight] = hex(pale_gold);
    for (ImGuiCol idle : {ImGuiCol_Button, ImGuiCol_FrameBg, ImGuiCol_Header}) c[idle] = hex(navy);
    for (ImGuiCol hovered : {ImGuiCol_ButtonHovered, ImGuiCol_FrameBgHovered, ImGuiCol_HeaderHovered}) c[hovered] = hex(hover_navy);
    for (ImGuiCol pressed : {ImGuiCol_ButtonActive, ImGuiCol_FrameBgActive, ImGuiCol_HeaderActive}) c[pressed] = hex(pressed_navy);
}

}  // namespace

void install(gui::Context& context, const std::filesystem::path& root, bool compact) {
    const std::filesystem::path folder = root / "remastered" / "fonts";
    struct Face {
        const char* name;
        const char* file;
    };
    std::vector<std::string> loaded;
    for (const Face& face : {Face{"cinzel-bold", "Cinzel-Bold.ttf"}, Face{"cinzel", "Cinzel-Regular.ttf"},
                             Face{"cardo", "Cardo-Regular.ttf"}}) {
        if (context.fonts().add_font_file(face.name, folder / face.file)) loaded.emplace_back(face.name);
    }
    const auto has = [&loaded](const std::string& name) {
        for (const auto& l : loaded)
            if (l == name) return true;
        return false;
    };
    std::vector<std::string> body;
    if (has("cardo")) body.emplace_back("cardo");
    context.fonts().set_family("", body);
    for (const auto& [family, face] : {std::pair{heading_family, "cinzel-bold"}, std::pair{title_family, "cinzel"}}) {
        std::vector<std::string> list;
        if (has(face)) list.emplace_back(face);
        list.insert(list.end(), body.begin(), body.end());
        context.fonts().set_family(family, list);
    }

    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context.imgui());
    ImGuiStyle& style = ImGui::GetStyle();
    style.ItemSpacing = compact ? ImVec2(8, 5) : ImVec2(10, 9);
    style.FramePadding = compact ? ImVec2(10, 4) : ImVec2(16, 7);
    style.WindowBorderSize = 1;
    colours(style, compact);
    ImGui::SetCurrentContext(previous);
}

void heading(gui::Context& context, std::string_view text, float size) {
    gui::label(context, text, {gui::LabelStyle::Plain, gui::Rgba{212, 166, 74, 255}, heading_family, size});
}

}  // namespace zvk_style
