#pragma once
// Everything of the GPU layer in one include.

#include "gpu/adapter.hpp"
#include "gpu/bind_group.hpp"
#include "gpu/buffer.hpp"
#include "gpu/command_encoder.hpp"
#include "gpu/device.hpp"
#include "gpu/instance.hpp"
#include "gpu/pipeline.hpp"
#include "gpu/queue.hpp"
#include "gpu/sampler.hpp"
#include "gpu/shader_module.hpp"
#include "gpu/surface.hpp"
#include "gpu/texture.hpp"
#include "gpu/types.hpp"
