// Each test program keeps recovery journals and safety copies in a state
// folder of its own, made fresh at its start and removed at its end, so
// that what one test leaves behind (a window gone without saving, as in a
// crash) is never offered to another. Tests that need their own set
// XDG_STATE_HOME themselves.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

struct PrivateState
{
    std::string path;

    PrivateState()
    {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvale-test-state-XXXXXX";
        if (::mkdtemp(pattern.data())) {
            path = pattern;
            ::setenv("XDG_STATE_HOME", path.c_str(), 1);
        }
    }
    ~PrivateState()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
};

const PrivateState privateState;

} // namespace
