/*
 * Reports the effective user id, not the real one, and the name belonging to it.
 */
#include "platform/ProcessUser.h"

#include "platform/ConsoleUser.h"

#include <unistd.h>

namespace platform {

uid_t ProcessUser::uid()
{
    return ::geteuid();
}

QString ProcessUser::name()
{
    return ConsoleUser::nameForUid(uid());
}

} // namespace platform
