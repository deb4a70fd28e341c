/*
 * Answers no on this system, without looking at any drive.
 */
#include "platform/TimeMachine.h"

namespace platform {

bool TimeMachine::isAvailable()
{
    return false;
}

} // namespace platform
