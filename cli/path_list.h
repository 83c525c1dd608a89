// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/image_file.h"

namespace vindle::cli {

// Why a path (or an archive, or standard input) could not be read: reported where it stands in
// the run, on standard error and in --json as a line of its own, and the run goes on. kind is the
// word --json gives, text what the message says after the quoted name.
struct InputError {
    std::string_view kind;
    std::string text;
};

// Standard input, named on the command line and in lines as "-".
inline constexpr std::string_view standardInputName = "-";

// A folder that the walk keeps open for the files found in it, so that each is opened by its
// name in the folder, not by its whole path looked up again from the start. Closed when the last
// file found in it is let go.
class HeldFolder {
public:
    explicit HeldFolder(platform::NativeFile descriptor);
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    ~HeldFolder();
    platform::NativeFile descriptor() const { return descriptor_; }

private:
    platform::NativeFile descriptor_;
};

// One path to give the analysis, as the user named it or as found inside a folder, or one that
// cannot be read, with the reason. A walk of a large collection holds one for every file, so the
// rare reason is kept apart.
struct PathItem {
    std::string path;
    std::unique_ptr<const InputError> error = nullptr;
    // The folder it was found in, when the walk holds it open, and where its name in it starts.
    std::shared_ptr<const HeldFolder> folder = nullptr;
    std::size_t nameAt = 0;
    // A file the folder lists as a regular file whose size the walk left to the check (see
    // FolderSizes::LeftToTheCheck).
    bool sizeLeft = false;

    // The file to read: by its name in the held folder, or by its path.
    FileAt file() const;
};

struct PathList {
    std::vector<PathItem> items;  // in the order to check, those that cannot be read among them
    std::size_t passedOver = 0;   // regular files in folders whose size no image or form has
};

// Who looks at the sizes of the files a folder lists. Looking at each is most of what walking a
// large folder costs, and done by the walk it comes before any file is checked: left to the
// check, it is done on the pool's threads, each file's by the thread that checks it.
enum class FolderSizes {
    ByTheWalk,       // the list holds only the files taken
    LeftToTheCheck,  // files in folders held open come with sizeLeft; see takenBySize
};

// What becomes of a file whose size the walk left to the check, as the walk would have decided.
enum class SizeVerdict {
    Taken,       // to be checked
    PassedOver,  // no image or form has its size: counted among those passed over
    Gone,        // no longer a regular file (removed, replaced meanwhile): left out unsaid
};
SizeVerdict takenBySize(const PathItem& item);
// The same, decided by the file itself: it is opened once by its name in its folder (a link put
// in its place is not followed, a pipe not waited on), its kind and size are asked of the open
// file, and a taken file is then read from that opening (opened), its name not looked up again.
// Where it cannot be opened, opened stays closed and the verdict is takenBySize's; the check then
// opens the file as any other, and says why it cannot.
SizeVerdict takenBySize(const PathItem& item, OpenedFile& opened);

// The paths to check, in command-line order. With recursive, a folder stands for the regular files
// below it of an image's size (256 KB, 512 KB, 1 MB) or of a form's (a multiple of 128 KB up to
// 4 MB, or that and the 11 bytes of the encrypted header, or a Kickstart disk's), and the archives
// (by their names), sorted by path; links to folders found inside are not followed (a folder named
// on the command line is entered even when it is a link). A path that does not exist, a folder
// named without recursive and a folder that cannot be read are listed with their error, so the run
// reports each in its place and goes on. "-" is standard input. Only paths are held, never file
// contents.
PathList collectPaths(const std::vector<std::string>& arguments, bool recursive,
                      FolderSizes sizes = FolderSizes::ByTheWalk);

}  // namespace vindle::cli
