/*
 * Creates the shared context on the first Get() and returns that instance afterwards.
 */
#include "framework/gameplay/random/RandomRunContext.h"

namespace framework {

RandomRunContext& RandomRunContext::Get() {
    static RandomRunContext context;
    return context;
}

}  // namespace framework
