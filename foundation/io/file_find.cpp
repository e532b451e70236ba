/*
 * Lists the entries of one folder that match a pattern, as a snapshot taken by Find and then
 * stepped through. LookAhead always holds one entry in advance, so FindNext can say whether
 * another follows the one it makes current. Callers therefore need a FindNext after a successful
 * Find before they read an entry, and must still use the entry when FindNext answers false.
 */
#include "foundation/io/file_find.h"

#include "foundation/io/file_find_access.h"
#include "foundation/io/native_path.h"
#include "foundation/io/path.h"
#include "foundation/io/path_text.h"
#include "foundation/io/wildcard.h"
#include "platform/win/file_system.h"

namespace WexoUtils {

using namespace SystemIO::Text;

namespace {

bool IsDotsName(WView name) { return name == L"." || name == L".."; }

}  // namespace

FileFind::FileFind(bool skip_dots) : skip_dots_(skip_dots) {}

FileFind::~FileFind() { Close(); }

FileFind::String FileFind::GetName() const { return current_.name; }

FileFind::String FileFind::GetPath() const {
    String path(folder_);
    SystemIO::Path::AppendComponent(path, current_.name.GetString());
    return path;
}

FileFind::String FileFind::GetTitle() const {
    String title(current_.name);
    SystemIO::Path::RemoveExtension(title);
    return title;
}

FileFind::String FileFind::GetFolder() const {
    return SystemIO::Path::WithTrailingSeparator(folder_);
}

bool FileFind::IsDots() const { return IsDotsName(V(current_.name)); }

bool FileFind::Find(const wchar_t* spec) {
    Close();
    // An empty spec is refused, while null means all names.
    if (spec && !*spec) return false;
    if (!spec) spec = L"*.*";
    std::wstring cwd = CurrentFolder();
    AppendSep(cwd);
    // Made absolute now, so a later change of the current folder does not alter the paths given
    // out.
    String absolute = SystemIO::Path::GetAbsolutePath(cwd.c_str(), spec);
    if (absolute.IsEmpty()) absolute = String(spec);
    SystemIO::Path::SplitFolderAndName(absolute.GetString(), &folder_, &pattern_);

    const std::string folder = SystemIO::Native::ToUtf8(V(folder_));
    std::vector<std::wstring> names;
    if (!SystemIO::Native::ListFolder(folder, names)) return false;
    for (auto& name : names) {
        if (!SystemIO::Wildcard::Matches(name, V(pattern_))) continue;
        // The name is appended directly, which relies on the split leaving the separator at the
        // end of the folder.
        const unsigned attributes =
            Platform::Win32::AttributesOf((folder + SystemIO::Native::ToUtf8(name)).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) continue;  // gone since the listing
        found_.push_back({S(name), attributes});
    }
    open_ = true;
    position_ = 0;
    return LookAhead();
}

bool FileFind::FindNext() {
    current_ = next_;
    if (!open_) return false;
    return LookAhead();
}

// With ".", ".." and "a" and dots skipped, the first call stops at "a" with position_ 3; the
// second finds nothing and closes.
bool FileFind::LookAhead() {
    while (position_ < found_.size()) {
        next_ = found_[position_++];
        if (!(skip_dots_ && IsDotsName(V(next_.name)))) return true;
    }
    Close();
    return false;
}

// Leaves current_ and folder_ alone, so the last entry stays readable after the search has closed.
void FileFind::Close() {
    open_ = false;
    found_.clear();
    position_ = 0;
}

DWORD FileFindAccess::Attributes(const FileFind& find) { return find.current_.attributes; }

}  // namespace WexoUtils
