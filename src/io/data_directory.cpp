#include "io/data_directory.hpp"

#include <cstdint>

#include "io/environment.hpp"
#include "io/record_file.hpp"
#include "io/system.hpp"

namespace {

constexpr Text DEFAULT_DATA_HOME = "/.local/share";
constexpr Text GAME_DIRECTORY = "/dukalo";
// Room for one byte more than a file name may have: a longer path is cut there,
// and a file name that long is refused when the file is opened.
constexpr int32_t PATH_LIMIT = FILE_NAME_CAPACITY + 1;

char path[PATH_LIMIT + 1];
int32_t path_length = 0;

void append(Text text) {
    for (int32_t k = 0; k < text.length && path_length < PATH_LIMIT; ++k) {
        path[path_length++] = text.bytes[k];
    }
}

// The directory and its missing parents, each for its owner only: every prefix that
// ends before a separator, then the whole path, from the top down. False when one
// could not be made.
bool make_private_directory(char* directory, int32_t length) {
    for (int32_t k = 1; k <= length; ++k) {
        if (k < length && !system_is_separator(directory[k])) {
            continue;
        }
        const char kept = directory[k];
        directory[k] = '\0';
        const bool made = system_make_directory(directory);
        directory[k] = kept;
        if (!made) {
            return false;
        }
    }
    return true;
}

}  // namespace

Text data_file_path(Text name) {
    const Text data_home = xdg_data_home();
    const Text home = home_directory();
    path_length = 0;
    if (data_home.length > 0) {
        append(data_home);
    } else if (home.length > 0) {
        append(home);
        append(DEFAULT_DATA_HOME);
    } else {
        return name;
    }
    append(GAME_DIRECTORY);
    if (path_length < PATH_LIMIT) {
        path[path_length] = '\0';
        // A directory that cannot be made is reported by the file's open, with the file's name.
        (void)make_private_directory(path, path_length);
    }
    append("/");
    append(name);
    return Text(path, path_length);
}
