// Output files written with printf formats. Files the program writes end every line
// with CR LF whatever the platform: they are opened in binary mode and each "\n" of
// a format becomes "\r\n" here, as a text-mode stream would do on the collection's
// home platform. The console streams keep their plain "\n".
#pragma once
#include <cstdio>
#include <string>

#include "run/platform.h"

namespace kavlo {

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { close(); }

    // Creates or empties the file; false when it cannot be opened.
    bool open(const std::string& name);
    // Writes to a console stream (stdout or stderr) without changing its line ends.
    void attach_console(std::FILE* stream);
    void close();
    bool is_open() const { return stream_ != nullptr; }

    // printf into the file. Data must never be passed as the format.
    void printf(const char* format, ...) KAVLO_PRINTF_FORMAT(2, 3);
    void write(const char* text, std::size_t length);
    void flush();

private:
    std::FILE* stream_ = nullptr;
    bool owned_ = false;
    bool crlf_ = false;
};

}  // namespace kavlo
