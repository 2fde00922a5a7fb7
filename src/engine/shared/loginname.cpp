/*
 * Returns platform::loginName() as it stands.
 */
#include "engine/shared/loginname.h"

#include "engine/shared/platform.h"

QString loginName()
{
    return platform::loginName();
}
