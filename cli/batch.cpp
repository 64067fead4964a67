#include "batch.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "io/channel_error.h"
#include "document.h"
#include "io/file_identity.h"
#include "io/file_stream.h"
#include "io/folder.h"
#include "io/name_key.h"
#include "io/quoted_name.h"
#include "io/replacing_file.h"
#include "reporter.h"
#include "terminal.h"
#include "io/utf8_path.h"
#include "page_list.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

struct Job {
    fs::path input;
    // The regular file the plan found at `input`; none for what the command
    // line names that is no regular file (a FIFO), which is read as named.
    std::optional<detagger::FileIdentity> planned;
    // The folders below DIR that hold the text, and its name there.
    std::vector<fs::path> mirror;
    fs::path leaf;
    fs::path output;  // DIR/mirror.../leaf, as messages show it
    std::uintmax_t size = 0;
};

// How a path goes to the engine: as UTF-8.
std::string name(const fs::path& path) { return detagger::utf8Name(path); }
// How it shows in a message: quoted where a control character would break
// the line.
std::string shownName(const fs::path& path) { return detagger::quotedName(name(path)); }

bool isPage(const fs::path& path) {
    std::string extension = name(path.extension());
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".htm" || extension == ".html";
}

// `path` spelled with the separator that `model` is spelled with, where
// the system takes two: a path that the user gave with slashes, and the
// paths made from it, show with slashes alone.
fs::path spelledAs(const fs::path& path, const fs::path& model) {
    constexpr auto kSlash = static_cast<fs::path::value_type>('/');
    const fs::path::string_type& text = model.native();
    if (text.find(kSlash) != fs::path::string_type::npos &&
        text.find(fs::path::preferred_separator) == fs::path::string_type::npos) {
        return fs::path(path.generic_string<fs::path::value_type>());
    }
    return path;
}

bool hasSeparator(const fs::path& path) {
    const fs::path::string_type& text = path.native();
    return text.find(static_cast<fs::path::value_type>('/')) != fs::path::string_type::npos ||
           text.find(fs::path::preferred_separator) != fs::path::string_type::npos;
}

// `name` in `folder`, spelled as the folder is.
fs::path joined(const fs::path& folder, const fs::path& name) { return spelledAs(folder / name, folder); }

fs::path textName(const fs::path& input) {
    fs::path name = input.stem();
    name += ".txt";
    return name;
}

// A file's identity, so that one file reached by two names or through a
// link counts once.
using detagger::FileIdentity;

std::optional<FileIdentity> identityOf(const fs::path& path) {
    if (const std::optional<detagger::IdentifiedFile> file = detagger::identifyPath(name(path))) {
        return file->identity;
    }
    return std::nullopt;
}

// The jobs of a batch. A folder is walked through the names it holds,
// each looked up relative to the open folder above it: the mirrored path
// below DIR is made of those names (a linked subfolder's pages go to
// DIR/link/...), never of where links resolve to, and no path grows too
// long to open.
class Planner {
public:
    Planner(const Options& options, Reporter& reporter)
        : m_options(options), m_reporter(reporter), m_folder(detagger::filePath(options.folder)),
          m_output(identityOf(m_folder)) {}

    // The INPUTs, then the pages `listed` names.
    std::vector<Job> plan(const std::vector<std::string>& listed) {
        for (const std::string& input : m_options.inputs) {
            addInput(detagger::filePath(input));
        }
        for (std::size_t i = 0; i < listed.size(); ++i) {
            addListed(listed[i], i + 1);
        }
        return std::move(m_jobs);
    }

private:
    void failToFind(const fs::path& input) {
        std::error_code error;
        static_cast<void>(fs::status(input, error));
        m_reporter.fail(detagger::ChannelError(
            name(input), detagger::FileOperation::OpenForReading,
            (error ? error : std::make_error_code(std::errc::no_such_file_or_directory)).message()));
    }

    void addInput(const fs::path& input) {
        const std::optional<detagger::IdentifiedFile> file = detagger::identifyPath(name(input));
        if (!file) {
            failToFind(input);
            return;
        }
        if (file->kind != detagger::FileKind::Folder) {
            addFile(input, file->kind == detagger::FileKind::Regular ? std::optional(file->identity) : std::nullopt,
                    {});
            return;
        }
        if (!m_options.recursive) {
            m_reporter.fail(shownName(input) + ": is a folder; -r converts the pages in it");
            return;
        }
        if (file->identity == m_output) {
            m_reporter.fail(shownName(input) + ": is the output folder " + shownName(m_folder));
            return;
        }
        std::string failure;
        if (std::unique_ptr<detagger::Folder> folder = detagger::Folder::open(name(input), failure)) {
            walk(std::move(folder), input);
        } else {
            m_reporter.fail("cannot read the folder " + shownName(input) + ": " + failure);
        }
    }

    // A folder on the walk's way down: what it still holds to walk, and
    // its descriptor while it is one of the few kept open.
    struct Level {
        std::unique_ptr<detagger::Folder> folder;
        FileIdentity identity;
        fs::path path;
        std::vector<fs::path> mirror;
        std::vector<std::string> subfolders;
        std::size_t next = 0;  // the subfolder to walk next; the one before is the level below
    };
    // Descriptors kept open below the top folder: a tree of any depth is
    // walked within a few of them, each deeper folder opened from the one
    // above, and a folder whose descriptor was let go opened again by its
    // names from the nearest one kept.
    static constexpr std::size_t kFoldersKeptOpen = 4;

    // Every page below `top` (shown as `path`), its texts into DIR's top;
    // each folder visited once however links lead back to it.
    void walk(std::unique_ptr<detagger::Folder> top, const fs::path& path) {
        std::vector<Level> levels;
        enter(levels, std::move(top), path, {});
        while (!levels.empty()) {
            Level& level = levels.back();
            if (level.next == level.subfolders.size()) {
                levels.pop_back();
                continue;
            }
            const std::string& name = level.subfolders[level.next++];
            const fs::path subPath = joined(level.path, detagger::filePath(name));
            std::string failure;
            const detagger::Folder* folder = reopened(levels, levels.size() - 1, failure);
            if (folder == nullptr) {
                m_reporter.fail("cannot read the folder " + shownName(level.path) + ": " + failure);
                level.next = level.subfolders.size();
                continue;
            }
            std::unique_ptr<detagger::Folder> sub = folder->openIn(name, failure);
            if (!sub) {
                m_reporter.fail("cannot read the folder " + shownName(subPath) + ": " + failure);
                continue;
            }
            std::vector<fs::path> subMirror = level.mirror;
            subMirror.push_back(detagger::filePath(name));
            enter(levels, std::move(sub), subPath, std::move(subMirror));
            if (levels.size() > kFoldersKeptOpen + 1) {
                levels[levels.size() - 1 - kFoldersKeptOpen].folder.reset();
            }
        }
    }

    // The folder of `levels[index]`, opened again from the nearest level
    // above it that is still open (the top always is), name by name, each
    // checked to be the folder the walk found there.
    const detagger::Folder* reopened(std::vector<Level>& levels, std::size_t index, std::string& failure) {
        if (levels[index].folder) {
            return levels[index].folder.get();
        }
        std::size_t open = index;
        while (!levels[open].folder) {
            --open;
        }
        std::unique_ptr<detagger::Folder> current;
        for (std::size_t i = open + 1; i <= index; ++i) {
            const Level& above = levels[i - 1];
            const detagger::Folder& from = current ? *current : *above.folder;
            std::unique_ptr<detagger::Folder> next = from.openIn(above.subfolders[above.next - 1], failure);
            if (!next) {
                return nullptr;
            }
            if (next->identity() != levels[i].identity) {
                failure = "it was replaced after its folder was read";
                return nullptr;
            }
            current = std::move(next);
        }
        levels[index].folder = std::move(current);
        return levels[index].folder.get();
    }

    // Lists `folder`: its pages become jobs, its subfolders the level's
    // work. The output folder is never read, should it lie inside the tree.
    void enter(std::vector<Level>& levels, std::unique_ptr<detagger::Folder> folder, const fs::path& path,
               std::vector<fs::path> mirror) {
        if (!m_visited.insert(folder->identity()).second || folder->identity() == m_output) {
            return;
        }
        std::string failure;
        std::vector<detagger::FolderEntry> entries = folder->entries(failure);
        if (!failure.empty()) {
            m_reporter.fail("cannot read the folder " + shownName(path) + ": " + failure);
        }
        // Sorted, so that a batch reports and converts in the same order on
        // every run.
        std::sort(entries.begin(), entries.end(),
                  [](const detagger::FolderEntry& a, const detagger::FolderEntry& b) { return a.name < b.name; });
        Level level{nullptr, folder->identity(), path, std::move(mirror), {}, 0};
        for (const detagger::FolderEntry& entry : entries) {
            const fs::path entryPath = joined(path, detagger::filePath(entry.name));
            if (entry.failure.empty() && entry.kind == detagger::FileKind::Folder) {
                level.subfolders.push_back(entry.name);
            } else if (!isPage(entryPath)) {
                continue;
            } else if (!entry.failure.empty()) {
                m_reporter.fail(detagger::ChannelError(name(entryPath), detagger::FileOperation::OpenForReading,
                                                       entry.failure));
            } else if (entry.kind == detagger::FileKind::Regular) {
                addFile(entryPath, entry.identity, level.mirror);
            } else {
                // Opening a FIFO would wait for a writer, a device could
                // read forever: only regular files are pages.
                m_reporter.fail(shownName(entryPath) + ": is " + entry.what + ", not a file; skipped");
            }
        }
        if (!level.subfolders.empty()) {
            level.folder = std::move(folder);
            levels.push_back(std::move(level));
        }
    }

    // The page a list names as its `number`th: taken as a page the walk
    // found, a regular file only, its text below DIR under the folders the
    // name is written with.
    void addListed(const std::string& listed, std::size_t number) {
        if (listed.empty()) {
            const std::string list =
                m_options.pageList == kStdio ? "standard input" : detagger::quotedName(m_options.pageList);
            m_reporter.fail("name " + std::to_string(number) + " in the list " + list + " is empty");
            return;
        }
        const fs::path input = detagger::filePath(listed);
        std::optional<std::vector<fs::path>> folders = listedFolders(input);
        const std::optional<detagger::IdentifiedFile> file = detagger::identifyPath(listed);
        if (!folders) {
            m_reporter.fail(shownName(input) + ": leads above its list's folder with ..; texts only go below " +
                            shownName(m_folder));
        } else if (!file) {
            failToFind(input);
        } else if (file->kind == detagger::FileKind::Folder) {
            m_reporter.fail(shownName(input) + ": is a folder, not a page; skipped");
        } else if (file->kind != detagger::FileKind::Regular) {
            m_reporter.fail(shownName(input) + ": is " + otherKindOf(input) + ", not a file; skipped");
        } else {
            addFile(input, file->identity, std::move(*folders));
        }
    }

    void addFile(const fs::path& input, std::optional<FileIdentity> planned, std::vector<fs::path> mirror) {
        Job job{input, planned, std::move(mirror), textName(input), {}, 0};
        fs::path output = m_folder;
        for (const fs::path& folder : job.mirror) {
            output /= folder;
        }
        // Spelled as DIR is, or where DIR shows no separator, as the input.
        job.output = spelledAs((output / job.leaf).lexically_normal(), hasSeparator(m_folder) ? m_folder : input);
        std::error_code error;
        job.size = fs::file_size(input, error);
        m_jobs.push_back(std::move(job));
    }

    const Options& m_options;
    Reporter& m_reporter;
    const fs::path m_folder;
    const std::optional<FileIdentity> m_output;
    std::vector<Job> m_jobs;
    std::set<FileIdentity> m_visited;
};

// Two inputs for one output, or an output that is an input: each named with
// the other, before anything is written. Outputs are one when the file
// system takes their names for one, or when they are one existing file of
// one name (a file system that ignores case, say); hard links are names of
// their own, each replaced by its own rename.
bool checkPlan(const std::vector<Job>& jobs, Reporter& reporter) {
    bool sound = true;
    std::map<std::string, const Job*> byName;
    std::map<FileIdentity, const Job*> byFile;
    std::map<FileIdentity, const Job*> inputs;
    for (const Job& job : jobs) {
        if (const std::optional<FileIdentity> id = job.planned ? job.planned : identityOf(job.input)) {
            inputs.emplace(*id, &job);
        }
    }
    for (const Job& job : jobs) {
        const std::optional<detagger::IdentifiedFile> file = detagger::identifyPath(name(job.output));
        const std::optional<FileIdentity> existing = file ? std::optional(file->identity) : std::nullopt;
        const Job* other = byName.emplace(detagger::nameKey(name(job.output)), &job).first->second;
        if (existing && file->names == 1 && other == &job) {
            other = byFile.emplace(*existing, &job).first->second;
        }
        if (other != &job) {
            reporter.fail(shownName(other->input) + " and " + shownName(job.input) + " would both write " +
                          shownName(job.output));
            sound = false;
        }
        if (existing) {
            if (const auto input = inputs.find(*existing); input != inputs.end()) {
                const Job& replaced = *input->second;
                reporter.fail(&replaced == &job ? shownName(job.output) + ": the text of this input would replace it"
                                                : shownName(job.output) + ": the text of " + shownName(job.input) +
                                                      " would replace this input");
                sound = false;
            }
        }
    }
    return sound;
}

class Runner {
public:
    Runner(const Options& options, const Plan& plan, const std::vector<Job>& jobs,
           const detagger::OutputFolder& folder, Reporter& reporter)
        : m_options(options), m_plan(plan), m_jobs(jobs), m_folder(folder), m_reporter(reporter) {}

    void run() {
        const std::size_t threads = m_plan.filesAtOnce;
        std::vector<std::thread> workers;
        // A thread the system cannot start means one thread fewer; with
        // none, this thread converts the files itself.
        try {
            for (std::size_t i = 0; i < threads; ++i) {
                workers.emplace_back([this] { work(); });
            }
        } catch (const std::system_error&) {
        }
        if (workers.empty()) {
            work();
        } else {
            showProgressUntilDone();
        }
        for (std::thread& worker : workers) {
            worker.join();
        }
        m_reporter.clearProgress();
    }

private:
    void work() {
        for (std::size_t i = m_next++; i < m_jobs.size(); i = m_next++) {
            convert(i);
            m_bytes += m_jobs[i].size;
            if (++m_done == m_jobs.size()) {
                const std::lock_guard lock(m_mutex);
                m_finished.notify_all();
            }
        }
    }

    void convert(std::size_t index) {
        const Job& job = m_jobs[index];
        try {
            std::unique_ptr<detagger::OutputFolder> made;
            if (!enterMirror(index, made)) {
                return;
            }
            const detagger::OutputFolder& folder = made ? *made : m_folder;
            const std::string input = name(job.input);
            const std::string output = name(job.output);
            const OpenSource openInput = [&] {
                return job.planned ? detagger::openPlannedFileSource(input, *job.planned)
                                   : detagger::openFileSource(input);
            };
            const OpenSink openOutput = [&] {
                return detagger::openReplacingFileSinkIn(folder, name(job.leaf), output, m_plan.document.durability);
            };
            convertDocument(input, openInput, openOutput, m_plan.document, m_options, m_reporter);
        } catch (const std::bad_alloc&) {
            m_reporter.fail("out of memory converting " + shownName(job.input));
        }
    }

    // Makes or enters the job's folders below DIR, a folder at a time from
    // DIR's own descriptor; a link among them is never followed. A folder
    // that fails is reported once, with how many pages below it are then
    // not converted: none of them tries it again. One job at a time makes
    // its way down, so that the count is exact.
    bool enterMirror(std::size_t index, std::unique_ptr<detagger::OutputFolder>& made) {
        const Job& job = m_jobs[index];
        if (job.mirror.empty()) {
            return true;
        }
        const std::lock_guard lock(m_foldersMutex);
        if (m_entries[index] == Entry::Skipped) {
            return false;
        }
        const fs::path top = detagger::filePath(m_options.folder);
        fs::path shown = top;
        for (std::size_t depth = 0; depth < job.mirror.size(); ++depth) {
            const fs::path& component = job.mirror[depth];
            shown = joined(shown, component);
            std::string failure;
            std::unique_ptr<detagger::OutputFolder> next = (made ? *made : m_folder).makeIn(name(component), failure);
            if (!next) {
                const std::size_t skipped = skipBelow(job, depth + 1);
                const fs::path spelled = spelledAs(shown.lexically_normal(), hasSeparator(top) ? top : job.input);
                m_reporter.fail("cannot create the folder " + shownName(spelled) + ": " + failure + "; " +
                                std::to_string(skipped) + (skipped == 1 ? " page" : " pages") + " not converted");
                return false;
            }
            made = std::move(next);
        }
        m_entries[index] = Entry::Entered;
        return true;
    }

    // Marks as skipped every job not yet in its folder whose folders begin
    // with the first `depth` of `failed`'s; how many.
    std::size_t skipBelow(const Job& failed, std::size_t depth) {
        std::size_t skipped = 0;
        for (std::size_t i = 0; i < m_jobs.size(); ++i) {
            const std::vector<fs::path>& mirror = m_jobs[i].mirror;
            if (m_entries[i] == Entry::Pending && mirror.size() >= depth &&
                std::equal(failed.mirror.begin(), failed.mirror.begin() + static_cast<std::ptrdiff_t>(depth),
                           mirror.begin())) {
                m_entries[i] = Entry::Skipped;
                ++skipped;
            }
        }
        return skipped;
    }

    // A line of files done and bytes per second, on a terminal only and
    // only once the batch has run for over a second.
    void showProgressUntilDone() {
        using namespace std::chrono;
        const auto start = steady_clock::now();
        const bool terminal = progressLineShown();
        std::unique_lock lock(m_mutex);
        while (!m_finished.wait_for(lock, milliseconds(200), [&] { return m_done == m_jobs.size(); })) {
            const double seconds = duration<double>(steady_clock::now() - start).count();
            if (!terminal || seconds < 1.0) {
                continue;
            }
            char line[96];
            std::snprintf(line, sizeof line, "%zu of %zu files, %.1f MB/s", m_done.load(), m_jobs.size(),
                          static_cast<double>(m_bytes.load()) / seconds / 1e6);
            lock.unlock();
            m_reporter.progress(line);
            lock.lock();
        }
    }

    const Options& m_options;
    const Plan& m_plan;
    const std::vector<Job>& m_jobs;
    const detagger::OutputFolder& m_folder;
    Reporter& m_reporter;
    std::atomic<std::size_t> m_next{0};
    std::atomic<std::size_t> m_done{0};
    std::atomic<std::uintmax_t> m_bytes{0};
    std::mutex m_mutex;
    std::condition_variable m_finished;
    // Whether each job has entered its folders below DIR, or is skipped as
    // one of them failed; guarded by m_foldersMutex.
    enum class Entry : char { Pending, Entered, Skipped };
    std::mutex m_foldersMutex;
    std::vector<Entry> m_entries = std::vector<Entry>(m_jobs.size(), Entry::Pending);
};

}  // namespace

void convertBatch(const Options& options, const Plan& plan, Reporter& reporter) {
    // A list that cannot be read whole stops the batch before anything is
    // planned: which of its pages would be missed cannot be told.
    PageList list;
    if (!options.pageList.empty() && !(list = readPageList(options.pageList, options.nullSeparated)).failure.empty()) {
        reporter.fail(list.failure);
        return;
    }
    const std::vector<Job> jobs = Planner(options, reporter).plan(list.names);
    if (!checkPlan(jobs, reporter)) {
        return;
    }
    std::string failure;
    const std::unique_ptr<detagger::OutputFolder> folder =
        detagger::OutputFolder::make(options.folder, plan.document.durability, failure);
    if (!folder) {
        reporter.fail("cannot create the folder " + detagger::quotedName(options.folder) + ": " + failure);
        return;
    }
    if (!jobs.empty()) {
        Runner(options, planBatch(plan, jobs.size()), jobs, *folder, reporter).run();
    }
}

}  // namespace cli
