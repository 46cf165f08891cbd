#include "OutputSafety.h"

#include "PendingFile.h"
#include "RenderError.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace
{
// The file a path names once links are followed, so that any two paths to one file compare
// equal: an existing file by its device and inode (which joins hard links too), a file still to
// be written by the real path of its nearest existing ancestor and the rest of its own path.
struct Identity
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    juce::String newPath;

    bool operator== (const Identity& other) const
    {
        return exists == other.exists && device == other.device && inode == other.inode && newPath == other.newPath;
    }
};

Identity identify (const juce::File& file)
{
    struct stat info {};

    if (stat (file.getFullPathName().toRawUTF8(), &info) == 0)
        return { true, info.st_dev, info.st_ino, {} };

    const auto ancestor = PendingFile::nearestExisting (file);
    const std::unique_ptr<char, decltype (&std::free)> real (realpath (ancestor.getFullPathName().toRawUTF8(), nullptr), &std::free);
    const auto base = real != nullptr ? juce::String::fromUTF8 (real.get()) : ancestor.getFullPathName();
    return { false, 0, 0, base + "/" + file.getRelativePathFrom (ancestor) };
}

// The render writes each file out of sight in the nearest existing folder on its path and moves
// it into place at the end, so that folder must take a new file (trying is the only sure test:
// permissions, read-only file systems and the superuser's rights all decide), each name still
// to be made must fit the file system, and a file of the output's name must be one that may be
// replaced: in a sticky folder such as /tmp only its owner, the folder's owner or the superuser
// may replace a file.
void requireWritable (const juce::File& file)
{
    const PendingFile probe (file);
    const auto folder = PendingFile::nearestExisting (file.getParentDirectory());
    const auto cannotWrite = "cannot write " + file.getFullPathName() + ": ";
    const auto longestName = ::pathconf (folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX);

    for (auto part = file; part != folder; part = part.getParentDirectory())
        if (const auto length = (long) part.getFileName().getNumBytesAsUTF8(); longestName > 0 && length > longestName)
            throw RenderError (cannotWrite + "the name " + part.getFileName() + " is " + juce::String (length)
                               + " bytes long, and names in " + folder.getFullPathName() + " take at most "
                               + juce::String (longestName));

    struct stat fileInfo {}, folderInfo {};
    const auto user = ::geteuid();

    if (::lstat (file.getFullPathName().toRawUTF8(), &fileInfo) == 0
        && ::stat (folder.getFullPathName().toRawUTF8(), &folderInfo) == 0 && (folderInfo.st_mode & S_ISVTX) != 0
        && user != 0 && fileInfo.st_uid != user && folderInfo.st_uid != user)
        throw RenderError (cannotWrite + "it belongs to another user, in the sticky folder " + folder.getFullPathName()
                           + ", so it cannot be replaced (" + systemReason (EPERM) + ")");
}
} // namespace

void OutputSafety::check (const std::vector<Output>& outputs, const std::vector<Input>& inputs)
{
    // Every file read, then every output checked so far, with how a message names it.
    std::vector<std::pair<juce::String, Identity>> taken;

    for (const auto& input : inputs)
        taken.emplace_back (input.description + " " + input.file.getFullPathName(), identify (input.file));

    for (const auto& output : outputs)
    {
        const auto named = output.option + " " + output.file.getFullPathName();

        if (output.file.isDirectory())
            throw RenderError (named + " is a directory; " + output.option + " takes a file name ending in " + output.extension);

        const auto identity = identify (output.file);

        for (const auto& [description, other] : taken)
            if (identity == other)
                throw RenderError (named + " would overwrite " + description + "; choose another name");

        if (! output.file.getFileExtension().equalsIgnoreCase (output.extension))
            throw RenderError (named + ": " + output.contents + ", so its name must end in " + output.extension);

        taken.emplace_back ("the " + output.option + " file " + output.file.getFullPathName(), identity);
    }

    // Last, as the only check that touches the disk.
    for (const auto& output : outputs)
        requireWritable (output.file);
}
