#include "io/data_directory.hpp"

#include <cstdint>
#include <cstring>

#include "io/append_buffer.hpp"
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

// Which variable placed the directory: what the way out tells the player to set.
enum class Placed : uint8_t { NOWHERE, XDG_DATA_HOME, HOME, USER_DATABASE };

void append(Text text) {
    for (int32_t k = 0; k < text.length && path_length < PATH_LIMIT; ++k) {
        path[path_length++] = text.bytes[k];
    }
}

Text text_of(const char* value) {
    return value == nullptr ? Text("", 0) : Text(value, static_cast<int32_t>(std::strlen(value)));
}

// The directory's path into path; what placed it.
Placed place_directory() {
    const Text data_home = xdg_data_home();
    const Text home = home_directory();
    path_length = 0;
    Placed placed = Placed::NOWHERE;
    if (data_home.length > 0) {
        append(data_home);
        placed = Placed::XDG_DATA_HOME;
    } else {
        const Text user_home = home.length > 0 ? home : text_of(system_user_home());
        if (user_home.length == 0) {
            return Placed::NOWHERE;
        }
        append(user_home);
        append(DEFAULT_DATA_HOME);
        placed = home.length > 0 ? Placed::HOME : Placed::USER_DATABASE;
    }
    append(GAME_DIRECTORY);
    path[path_length] = '\0';
    return placed;
}

// The directory and its missing parents, each for its owner only: every prefix that
// ends before a separator, then the whole path, from the top down. 0, or the error
// number of the first one that could not be made, whose length failed_length then is.
int32_t make_private_directory(char* directory, int32_t length, int32_t& failed_length) {
    for (int32_t k = 1; k <= length; ++k) {
        if (k < length && !system_is_separator(directory[k])) {
            continue;
        }
        const char kept = directory[k];
        directory[k] = '\0';
        const int32_t error = system_make_directory(directory);
        directory[k] = kept;
        if (error != 0) {
            failed_length = k;
            return error;
        }
    }
    return 0;
}

Text reason_of(int32_t error) { return text_of(system_error_text(error)); }

// The report of a directory that cannot keep the table, and the end of the program.
char report_bytes[3 * PATH_LIMIT + 1024];

// The path whose making or opening failed, and the system's reason.
struct Failure {
    Text path;
    Text reason;
};

[[noreturn]] void refuse(Placed placed, Failure failure) {
    AppendBuffer out{report_bytes, sizeof report_bytes};
    const auto add = [&out](Text text) { append_bytes(out, text.bytes, text.length); };
    add("\ndukalo: no directory for the high-score table");
    if (placed == Placed::NOWHERE) {
        add(": neither XDG_DATA_HOME nor HOME is set, and the user database gives no home directory.\n");
    } else {
        add(": ");
        add(Text(path, path_length));
        add("\n- ");
        add(failure.path);
        add(": ");
        add(failure.reason);
        add("\n");
    }
    add("Set XDG_DATA_HOME to a directory you may write (the table goes into its dukalo folder)");
    add(placed == Placed::XDG_DATA_HOME
            ? Text(",\nor unset it for ~/.local/share/dukalo.\n")
            : Text(",\nor HOME to your home directory (the table goes into ~/.local/share/dukalo).\n"));
    system_error_write(out.bytes, out.length);
    system_exit(1);
}

}  // namespace

Text data_directory() {
    (void)place_directory();
    return Text(path, path_length);
}

void check_data_directory(Text name) {
    const Placed placed = place_directory();
    if (placed == Placed::NOWHERE) {
        refuse(placed, Failure{"", ""});
    }
    if (path_length >= PATH_LIMIT) {
        refuse(placed, Failure{Text(path, path_length), "the path is too long"});
    }
    int32_t failed_length = 0;
    int32_t error = make_private_directory(path, path_length, failed_length);
    if (error != 0) {
        refuse(placed, Failure{Text(path, failed_length), reason_of(error)});
    }
    static char file[PATH_LIMIT + 1];
    const int32_t directory_length = path_length;
    std::memcpy(file, path, static_cast<size_t>(directory_length));
    int32_t file_length = directory_length;
    file[file_length++] = '/';
    for (int32_t k = 0; k < name.length && file_length < PATH_LIMIT; ++k) {
        file[file_length++] = name.bytes[k];
    }
    file[file_length] = '\0';
    error = system_file_read_write(file);
    if (error == 0) {
        return;
    }
    if (!system_error_is_missing(error)) {
        refuse(placed, Failure{Text(file, file_length), reason_of(error)});
    }
    // No table yet: the directory must take the new one.
    error = system_directory_takes_files(path);
    if (error != 0) {
        refuse(placed, Failure{Text(path, directory_length), reason_of(error)});
    }
}

Text data_file_path(Text name) {
    if (place_directory() == Placed::NOWHERE) {
        return name;
    }
    if (path_length < PATH_LIMIT) {
        // A directory that cannot be made is reported by the file's open, with the file's name.
        int32_t failed_length = 0;
        (void)make_private_directory(path, path_length, failed_length);
    }
    append("/");
    append(name);
    return Text(path, path_length);
}
