#include "zvk_audio/music.hpp"
