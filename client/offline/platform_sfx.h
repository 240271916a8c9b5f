#pragma once
// The sound output of the platform the program is built for: Qt Multimedia on a desktop,
// the page's backend in a browser. The program's screens take it from here; tests make the
// backend they need themselves.

#include "sfx.h"

#include <memory>

namespace vorta {

std::unique_ptr<SfxBackend> make_platform_sfx_backend();

} // namespace vorta
