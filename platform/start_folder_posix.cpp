#include "start_folder.h"

#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

namespace platform {

// HOME as the shell and every desktop take it; where it is unset, the home
// folder of the user's account.
std::string openDialogStartFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    if (const passwd* account = ::getpwuid(::getuid()); account != nullptr && account->pw_dir != nullptr) {
        return account->pw_dir;
    }
    return "/";
}

}  // namespace platform
