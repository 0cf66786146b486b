#pragma once

#include "ui/SingleWindow.h"

namespace Tamble {

// A window with nothing of its own: the window base's show, hide and first-show localisation only.
class XXX : public SingleWindow<XXX> {};

}  // namespace Tamble
