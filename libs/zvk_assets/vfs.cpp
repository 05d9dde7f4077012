#include "zvk_assets/vfs.hpp"
