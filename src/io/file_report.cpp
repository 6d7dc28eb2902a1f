#include "io/file_report.hpp"

#include "io/console.hpp"

namespace {

Text statement_text(FileStatement statement) {
    switch (statement) {
    case FileStatement::OPEN:
        return "OPEN";
    case FileStatement::READ:
        return "READ";
    case FileStatement::WRITE:
        return "WRITE";
    case FileStatement::REWIND:
        return "REWIND";
    case FileStatement::CLOSE:
        return "CLOSE";
    }
    return "";
}

Text status_message(int32_t status) {
    switch (status) {
    case STATUS_BAD_INTEGER:
        return "invalid integer in the record";
    case STATUS_ACCESS_REFUSED:
        return "access to the file refused";
    case STATUS_FILE_EXISTS:
        return "file already exists";
    case STATUS_FILE_NOT_FOUND:
        return "file not found";
    case STATUS_WRITE_REFUSED:
        return "writing to the file refused";
    case STATUS_NO_SPACE:
        return "no space left for the file";
    case STATUS_END_OF_FILE:
        return "end of file encountered";
    // STATUS_SYSTEM_ERROR has no case of its own and lands here, as does a number not listed
    // above.
    default:
        return "the system reported a file error";
    }
}

}  // namespace

void report_file_error(int32_t status, FileStatement statement, Text name) {
    char code[5] = {'F', '0', '0', '0', '0'};
    int32_t rest = status;
    for (int32_t k = 4; k >= 1; --k) {
        code[k] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    console_error_report(ErrorReport{.code = Text(code, 5),
                                     .statement = statement_text(statement),
                                     .name = name,
                                     .message = status_message(status)});
}
