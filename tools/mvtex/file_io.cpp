/*
 * Reads input files and writes output files, treating the names IsStdStream accepts as standard
 * input or output. Reading refuses non-regular files and anything over a limit capped at 32 bits,
 * checking the fstat size first and the byte count while reading. A regular output goes through a
 * hidden temporary file beside it that is renamed into place, so the target never holds a partly
 * written file. Devices and pipes are written directly, and directories are refused. A file-scope
 * path shared with a signal handler lets SIGINT, SIGTERM or SIGHUP remove the temporary, once
 * RemoveTemporaryOutputOnSignals has installed the handler.
 */
#include "tools/mvtex/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <climits>
#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads go in 64 KiB pieces.
constexpr size_t kChunk = size_t{1} << 16;

// The temporary output being written, for the signal handler; empty when none.
char g_temporaryPath[PATH_MAX + 1];
// Cleared before the path buffer is rewritten, so the handler never unlinks a half-copied path.
volatile std::sig_atomic_t g_temporaryActive = 0;

void OnTerminatingSignal(int signalNumber)
{
    // Restores the default action and raises the signal again, so the process still ends as that
    // signal would end it.
    if (g_temporaryActive != 0) ::unlink(g_temporaryPath);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

// Marks `path` as the temporary file to remove if the process is stopped.
void TrackTemporary(const char* path)
{
    g_temporaryActive = 0;
    // A path longer than PATH_MAX is not tracked, so that temporary would survive a signal.
    if (path == nullptr || std::strlen(path) > PATH_MAX) return;
    std::strcpy(g_temporaryPath, path);
    g_temporaryActive = 1;
}

std::string SystemReason(int error)
{
    return std::strerror(error);
}

// What a non-regular file is, for the refusal message.
const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode)) return "is a directory";
    if (S_ISCHR(mode)) return "not a regular file (a character device)";
    if (S_ISBLK(mode)) return "not a regular file (a block device)";
    if (S_ISFIFO(mode)) return "not a regular file (a pipe)";
    if (S_ISSOCK(mode)) return "not a regular file (a socket)";
    return "not a regular file";
}

std::string TooLarge(uint64_t size, uint64_t limit)
{
    return "file too large: " + DescribeSize(size) + ", the limit is " + DescribeSize(limit) + " (see --max-input)";
}

// Reads until end of file, refusing more than `limit` bytes.
bool ReadAll(int fd, uint64_t limit, std::vector<uint8_t>* bytes, std::string* error)
{
    for (;;) {
        // The buffer grows by one chunk before each read and shrinks back to what was actually
        // read.
        size_t used = bytes->size();
        bytes->resize(used + kChunk);
        ssize_t got = ::read(fd, bytes->data() + used, kChunk);
        if (got < 0) {
            bytes->resize(used);
            // An interrupted read is retried with the size restored.
            if (errno == EINTR) continue;
            *error = SystemReason(errno);
            return false;
        }
        bytes->resize(used + static_cast<size_t>(got));
        if (got == 0) return true;
        // Checked after each read, so at most limit plus 64 KiB is held. A file of exactly limit
        // bytes passes, because the next read returns 0.
        if (bytes->size() > limit) {
            *error = TooLarge(bytes->size(), limit);
            return false;
        }
    }
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes, std::string* error)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // A short write advances by what was written and loops until every byte is out.
        ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            *error = SystemReason(errno);
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

std::string FolderOf(const std::string& path)
{
    // Examples: "a.dds" gives ".", "/a.dds" gives "/", and "out/a.dds" gives "out".
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes through a temporary file beside `path` and renames it into place.
bool WriteReplacing(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error)
{
    std::string folder = FolderOf(path);
    // For "out/a.dds" this is "out/.a.dds.mvtex-XXXXXX", in the same folder so the rename stays on
    // one filesystem.
    std::string name = folder + "/." + BaseName(path) + ".mvtex-XXXXXX";
    std::vector<char> temp(name.begin(), name.end());
    temp.push_back('\0');
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        *error = SystemReason(errno);
        return false;
    }
    TrackTemporary(temp.data());
    // The umask can only be read by setting it, so it is restored at once.
    mode_t mask = ::umask(0);
    ::umask(mask);
    // mkstemp creates the file with mode 0600. This gives it the usual 0666 less the umask
    // instead, for example 0644 under umask 022. The comma expression records errno and yields
    // false.
    bool ok = ::fchmod(fd, 0666 & ~mask) == 0 || (*error = SystemReason(errno), false);
    ok = ok && WriteAll(fd, bytes, error);
    // A close error is counted only when everything before it succeeded, so the first error is the
    // one reported.
    if (::close(fd) != 0 && ok) {
        *error = SystemReason(errno);
        ok = false;
    }
    ok = ok && (::rename(temp.data(), path.c_str()) == 0 || (*error = SystemReason(errno), false));
    // The temporary is removed on any failure, and tracking stops either way.
    if (!ok) ::unlink(temp.data());
    TrackTemporary(nullptr);
    return ok;
}

}  // namespace

bool ReadInputFile(const std::string& path, uint64_t maxInput, std::vector<uint8_t>* bytes, std::string* error)
{
    bytes->clear();
    // The library takes sizes of 32 bits.
    maxInput = std::min<uint64_t>(maxInput, UINT32_MAX);
    if (IsStdStream(path)) return ReadAll(STDIN_FILENO, maxInput, bytes, error);
    // Non-blocking so that opening a pipe without a writer cannot hang; the
    // file type is checked before anything is read.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        *error = SystemReason(errno);
        return false;
    }
    struct stat status {};
    bool ok = ::fstat(fd, &status) == 0 || (*error = SystemReason(errno), false);
    if (ok && !S_ISREG(status.st_mode)) {
        *error = KindOf(status.st_mode);
        ok = false;
    }
    // Refuses an oversized file before reading it. ReadAll still checks, because the file can grow
    // while it is read.
    if (ok && static_cast<uint64_t>(status.st_size) > maxInput) {
        *error = TooLarge(static_cast<uint64_t>(status.st_size), maxInput);
        ok = false;
    }
    if (ok) {
        bytes->reserve(static_cast<size_t>(status.st_size) + 1);
        ok = ReadAll(fd, maxInput, bytes, error);
    }
    ::close(fd);
    // A failed read leaves no partial bytes behind.
    if (!ok) bytes->clear();
    return ok;
}

bool WriteOutputFile(const std::string& path, const std::vector<uint8_t>& bytes, const std::vector<std::string>& inputs,
                     std::string* error)
{
    if (IsStdStream(path)) return WriteAll(STDOUT_FILENO, bytes, error);
    *error = OverwriteRefusal(path, inputs);
    if (!error->empty()) return false;
    struct stat status {};
    // When stat fails, for example because the file does not exist yet, the write goes through the
    // temporary and rename.
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        if (S_ISDIR(status.st_mode)) {
            *error = "is a directory";
            return false;
        }
        // A device or pipe cannot be replaced by a rename: write to it directly.
        int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            *error = SystemReason(errno);
            return false;
        }
        bool ok = WriteAll(fd, bytes, error);
        if (::close(fd) != 0 && ok) {
            *error = SystemReason(errno);
            ok = false;
        }
        return ok;
    }
    return WriteReplacing(path, bytes, error);
}

void RemoveTemporaryOutputOnSignals()
{
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) std::signal(signalNumber, OnTerminatingSignal);
}

bool SameExistingFile(const std::string& a, const std::string& b)
{
    struct stat first {};
    struct stat second {};
    // Both files must exist; a missing one never matches.
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

bool IsStreamOutput(const std::string& path)
{
    struct stat status {};
    // A path that does not exist yet is not a stream output.
    return IsStdStream(path) ||
           (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode));
}

std::string OverwriteRefusal(const std::string& output, const std::vector<std::string>& inputs)
{
    for (const std::string& input : inputs) {
        // Standard streams are never compared with files.
        if (!IsStdStream(input) && !IsStdStream(output) && SameExistingFile(output, input)) {
            return "refusing to write over the input file " + input;
        }
    }
    return "";
}

bool IsDirectory(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string DescribeSize(uint64_t bytes)
{
    static const char* const kUnits[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
    double value = static_cast<double>(bytes);
    size_t unit = 0;
    // Divides by 1024 until below 1024 or at TiB. Example: 1536 bytes gives 1.5 KiB.
    while (value >= 1024.0 && unit + 1 < sizeof(kUnits) / sizeof(kUnits[0])) {
        value /= 1024.0;
        ++unit;
    }
    char text[48];
    if (unit == 0) {
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    } else {
        std::snprintf(text, sizeof text,
                      value == static_cast<double>(static_cast<uint64_t>(value)) ? "%.0f %s" : "%.1f %s", value,
                      kUnits[unit]);
    }
    return text;
}
