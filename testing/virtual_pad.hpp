#pragma once
// A virtual gamepad of SDL's in the controller layout, for the tests of the
// gamepad layer and of the windows that read it. Header-only: its users
// link SDL2 themselves. SDL's game-controller subsystem must be up.

#include <SDL2/SDL.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

namespace zvk_testing {

// A virtual pad in the controller layout, driven through its own joystick
// handle; SDL applies what is set at the layer's next pump.
class VirtualPad {
public:
    VirtualPad(const char* name, std::uint16_t vendor, std::uint16_t product) {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.vendor_id = vendor;
        desc.product_id = product;
        desc.name = name;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index < 0) throw std::runtime_error(SDL_GetError());
        if (!SDL_IsGameController(index)) {
            // Buttons and axes in SDL's own order.
            char guid[64];
            SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
            const std::string mapping = fmt::format(
                "{},{},a:b0,b:b1,x:b2,y:b3,back:b4,guide:b5,start:b6,leftstick:b7,rightstick:b8,leftshoulder:b9,"
                "rightshoulder:b10,dpup:b11,dpdown:b12,dpleft:b13,dpright:b14,leftx:a0,lefty:a1,rightx:a2,"
                "righty:a3,lefttrigger:a4,righttrigger:a5,",
                guid, name);
            SDL_GameControllerAddMapping(mapping.c_str());
        }
        joystick_ = SDL_JoystickOpen(index);
        if (!joystick_) throw std::runtime_error(SDL_GetError());
        id = SDL_JoystickInstanceID(joystick_);
    }
    ~VirtualPad() { detach(); }

    void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0); }
    void axis(SDL_GameControllerAxis a, Sint16 v) { SDL_JoystickSetVirtualAxis(joystick_, a, v); }
    // A trigger's input axis runs over the whole range, rest at the bottom.
    void trigger(SDL_GameControllerAxis a, float travel) {
        axis(a, static_cast<Sint16>(travel * 65535.0f - 32768.0f));
    }
    void detach() {
        if (!joystick_) return;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
    }

    SDL_JoystickID id = -1;

private:
    SDL_Joystick* joystick_ = nullptr;
};

}  // namespace zvk_testing
