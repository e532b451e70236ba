// Folder search with a one-entry look-ahead: Find starts it, each FindNext makes the entry
// found ahead current. Entries come in ordinal name order.
#pragma once

#include <cstddef>
#include <vector>

#include "foundation/strings/wexo_string.h"
#include "platform/export.h"
#include "platform/win/types.h"

namespace WexoUtils {

struct FileFindAccess;

class WEXO_EXPORT FileFind {
public:
    using String = WexoPlatform::WexoStringT<wchar_t>;

    explicit FileFind(bool skip_dots);
    virtual ~FileFind();
    FileFind(const FileFind&) = delete;
    FileFind& operator=(const FileFind&) = delete;

    virtual String GetName() const;
    virtual String GetPath() const;
    // The current name without its extension.
    virtual String GetTitle() const;
    virtual String GetFolder() const;
    virtual bool IsDots() const;
    // Starts a search for a pattern such as "/dir/*.txt" (relative to the current folder; null
    // means "*.*"). True when an entry waits for FindNext.
    virtual bool Find(const wchar_t* spec);
    // Makes the waiting entry current; true when a further one waits. The last entry is made
    // current by the call that answers false.
    virtual bool FindNext();

private:
    friend struct FileFindAccess;
    struct Entry {
        String name;
        DWORD attributes = 0;
    };
    bool LookAhead();
    void Close();

    bool skip_dots_;
    String folder_;
    String pattern_;
    Entry current_;
    Entry next_;
    // The open search: the matching names and the position of the one to fetch next.
    bool open_ = false;
    std::vector<Entry> found_;
    size_t position_ = 0;
};

}  // namespace WexoUtils
