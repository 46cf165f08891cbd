#include "OutputSafety.h"

#include "RemovedIfInterrupted.h"
#include "RenderError.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

namespace
{
// The path itself if it exists, else its nearest ancestor that does.
juce::File nearestExisting (juce::File file)
{
    while (! file.exists() && file.getParentDirectory() != file)
        file = file.getParentDirectory();

    return file;
}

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

    const auto ancestor = nearestExisting (file);
    const std::unique_ptr<char, decltype (&std::free)> real (realpath (ancestor.getFullPathName().toRawUTF8(), nullptr), &std::free);
    const auto base = real != nullptr ? juce::String::fromUTF8 (real.get()) : ancestor.getFullPathName();
    return { false, 0, 0, base + "/" + file.getRelativePathFrom (ancestor) };
}

// The render writes each file beside its target (creating missing folders) and moves it into
// place, so the nearest existing folder must take a new file. Trying is the only sure test:
// permissions, read-only file systems and the superuser's rights all decide.
void requireWritableFolder (const juce::File& file)
{
    const auto folder = nearestExisting (file.getParentDirectory());
    const auto cannotWrite = "cannot write " + file.getFullPathName() + ": ";

    if (! folder.isDirectory())
        throw RenderError (cannotWrite + folder.getFullPathName() + " is a file, not a folder");

    // Gone before its guard is, so that not even Ctrl-C at this moment leaves it behind.
    const juce::TemporaryFile probe (folder.getChildFile (file.getFileName()), juce::TemporaryFile::useHiddenFile);
    const RemovedIfInterrupted unfinishedProbe (probe.getFile());
    const auto created = probe.getFile().create();
    probe.deleteTemporaryFile();

    if (created.failed())
        throw RenderError (cannotWrite + "no file can be created in " + folder.getFullPathName() + " ("
                           + created.getErrorMessage() + ")");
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
        requireWritableFolder (output.file);
}
