#include "engine/shared/crashpoint.h"

namespace crashpoint {

namespace {
void (*g_handler)(const char *) = nullptr;
}

void reached(const char *step)
{
    if (g_handler)
        g_handler(step);
}

bool isSet()
{
    return g_handler != nullptr;
}

void setHandlerForTests(void (*handler)(const char *step))
{
    g_handler = handler;
}

} // namespace crashpoint
