#include "ui/UIUtil.h"

namespace Tamble {

void UIUtil::PlayClick() {
    if (soundPlayer) soundPlayer(kClickSound);
}

}  // namespace Tamble
