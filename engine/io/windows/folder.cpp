// Folders by path through std::filesystem: Windows names a folder's
// entries by their full path, and long paths are the runtime's to handle.
#include "io/folder.h"

#include <filesystem>
#include <system_error>

#include "io/utf8_path.h"

namespace detagger {

namespace {

namespace fs = std::filesystem;

class WindowsFolder final : public Folder {
public:
    WindowsFolder(fs::path path, FileIdentity identity) : m_path(std::move(path)), m_identity(identity) {}

    static std::unique_ptr<Folder> openPath(const fs::path& path, std::string& failure) {
        std::error_code error;
        if (!fs::is_directory(path, error)) {
            failure = (error ? error : std::make_error_code(std::errc::not_a_directory)).message();
            return nullptr;
        }
        const std::optional<IdentifiedFile> file = identifyPath(utf8Name(path));
        if (!file) {
            failure = std::make_error_code(std::errc::permission_denied).message();
            return nullptr;
        }
        return std::make_unique<WindowsFolder>(path, file->identity);
    }

    std::unique_ptr<Folder> openIn(const std::string& name, std::string& failure) const override {
        return openPath(m_path / filePath(name), failure);
    }

    FileIdentity identity() const override { return m_identity; }

    std::vector<FolderEntry> entries(std::string& failure) const override {
        std::vector<FolderEntry> found;
        std::error_code error;
        fs::directory_iterator entry(m_path, error);
        for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
            FolderEntry item;
            item.name = utf8Name(entry->path().filename());
            std::error_code kind;
            const fs::file_status status = entry->status(kind);
            if (kind) {
                item.failure = kind.message();
            } else if (fs::is_regular_file(status)) {
                item.kind = FileKind::Regular;
            } else if (fs::is_directory(status)) {
                item.kind = FileKind::Folder;
            } else {
                item.what = "a device";
            }
            found.push_back(std::move(item));
        }
        if (error) {
            failure = error.message();
        }
        return found;
    }

private:
    fs::path m_path;
    FileIdentity m_identity;
};

}  // namespace

std::unique_ptr<Folder> Folder::open(const std::string& path, std::string& failure) {
    return WindowsFolder::openPath(path.empty() ? fs::path(".") : filePath(path), failure);
}

std::string makeFolders(const std::string& path) {
    if (path.empty()) {
        return {};
    }
    std::error_code error;
    fs::create_directories(filePath(path), error);
    return error ? error.message() : std::string();
}

}  // namespace detagger
