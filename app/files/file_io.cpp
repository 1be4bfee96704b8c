#include "files/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

namespace tramor::files {

std::string extensionOf(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(dot + 1));
}

int sameExtension(std::string_view literal, std::string_view extension) {
    if (literal.size() != extension.size()) {
        return 1;
    }
    for (std::size_t i = 0; i < literal.size(); ++i) {
        const char wanted = literal[i];
        const char given = extension[i];
        const bool upperForm = wanted >= 'a' && wanted <= 'z' && given == wanted - 32;
        if (given != wanted && !upperForm) {
            return 1;
        }
    }
    return 0;
}

FileBytes readFileBytes(const std::string& path, std::size_t maxBytes) {
    FileBytes result;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return result;
    }
    result.exists = true;
    const auto size = std::filesystem::file_size(path, error);
    if (error) {
        result.error = path + ": " + error.message();
        return result;
    }
    if (size > maxBytes) {
        result.error = path + " is too large (" + std::to_string(size) + " bytes; at most " +
                       std::to_string(maxBytes) + " bytes can be read).";
        return result;
    }
    std::ifstream in(path, std::ios::binary);
    result.bytes.resize(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(result.bytes.data()),
                 static_cast<std::streamsize>(size))) {
        result.error = path + ": " + std::strerror(errno);
        result.bytes.clear();
    }
    return result;
}

std::string writeFileAtomically(const std::string& path, std::string_view content) {
    return writeFileAtomically(path, [content](std::ostream& out) {
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        return true;
    });
}

std::string writeFileAtomically(const std::string& path,
                                const std::function<bool(std::ostream&)>& write) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    std::random_device random;
    const fs::path temporary = target.parent_path() / ("." + target.filename().string() + ".tmp" +
                                                       std::to_string(random() % 1000000));
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            return "Cannot create " + path + ": " + std::strerror(errno);
        }
        if (!write(out)) {
            out.close();
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return {};
        }
        out.flush();
        if (!out) {
            const std::string reason = std::strerror(errno);
            out.close();
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return "Cannot write " + path + ": " + reason;
        }
    }
    std::error_code error;
    fs::rename(temporary, target, error);
    if (error) {
        fs::remove(temporary, error);
        return "Cannot replace " + path + ": " + error.message();
    }
    return {};
}

}  // namespace tramor::files
