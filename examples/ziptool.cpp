// A small zip tool over the library's zip file handle:
//   ziptool list <archive>                 names, sizes and compressed sizes
//   ziptool add <archive> <name> <file>    stores the file deflated under that name
//   ziptool rm <archive> <name>            removes an entry (a name ending in "/": a folder)
//   ziptool cat <archive> <name>           writes an entry to standard output
// Without arguments it makes an archive in a temporary folder and runs each command on it.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "containers/zip/zip_file.h"
#include "foundation/text/conversions.h"

namespace {

using String = ZipFile::String;

String Wide(const char* text) { return WexoUtils::String::Utf8ToWide(text); }

// Code page 65001 is UTF-8, which makes this the reverse of Wide.
std::string Narrow(const String& text) {
    return std::string(WexoUtils::String::WideToMultiByte(text, 65001));
}

// Like the other commands, returns the process exit status: 0 for success, 1 after a message on
// standard error.
int List(const char* archive) {
    ZipFile file = ZipFile::Open(Wide(archive), ZipFile::OpenMode::ReadOnly);
    if (!file) {
        std::fprintf(stderr, "ziptool: %s is no readable zip archive\n", archive);
        return 1;
    }
    for (const ZipFile::EntryInfo& info : file.GetEntryInfos(L"")) {
        // The casts make the arguments match %llu whatever integer type the size fields have.
        std::printf("%10llu %10llu  %s\n", static_cast<unsigned long long>(info.uncompressedSize),
                    static_cast<unsigned long long>(info.compressedSize),
                    Narrow(info.name).c_str());
    }
    return 0;
}

// Opens the source before the archive, so an unreadable source ends the command with the archive
// untouched.
int Add(const char* archive, const char* name, const char* path) {
    FILE* in = std::fopen(path, "rb");
    if (in == nullptr) {
        std::fprintf(stderr, "ziptool: cannot read %s\n", path);
        return 1;
    }
    // The archive need not exist yet: the first add in Demo relies on this call to make it.
    ZipFile file = ZipFile::Open(Wide(archive), ZipFile::OpenMode::ReadWrite);
    // From here on ok carries the first failure through the remaining steps, so that the input is
    // closed and the message printed in one place.
    bool ok = static_cast<bool>(file);
    {
        // The enclosing braces end the writer's life before file.Close() runs below. An archive
        // that did not open gives an empty stream, which turns ok false on the next line.
        WexoUtils::Stream writer =
            ok ? file.CreateEntry(Wide(name), 3, false) : WexoUtils::Stream();
        ok = static_cast<bool>(writer);
        char buffer[65536];
        // ok is tested before reading, so nothing is written to a stream that failed. A file of
        // 100000 bytes goes out as 65536 and then 34464; an empty file skips the loop and leaves
        // an entry without data.
        for (size_t n; ok && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
            ok = writer.Write(buffer, n);
        }
    }
    std::fclose(in);
    // Close runs only if every write succeeded, and its own result counts: the entry is reported
    // as added only after the archive closes without error.
    ok = ok && file.Close();
    if (!ok) std::fprintf(stderr, "ziptool: cannot add %s to %s\n", name, archive);
    return ok ? 0 : 1;
}

int Remove(const char* archive, const char* name) {
    ZipFile file = ZipFile::Open(Wide(archive), ZipFile::OpenMode::ReadWrite);
    const String entry = Wide(name);
    // The emptiness test must come first, as an empty name would be indexed at -1. "docs/" goes to
    // RemoveFolder, "docs/copy.txt" to RemoveFile.
    const bool folder = !entry.IsEmpty() && entry[entry.GetLength() - 1] == L'/';
    const bool removed = file && (folder ? file.RemoveFolder(entry) : file.RemoveFile(entry));
    // A removal counts only once Close has succeeded as well.
    if (!removed || !file.Close()) {
        std::fprintf(stderr, "ziptool: cannot remove %s from %s\n", name, archive);
        return 1;
    }
    return 0;
}

int Cat(const char* archive, const char* name) {
    ZipFile file = ZipFile::Open(Wide(archive), ZipFile::OpenMode::ReadOnly);
    // An archive that cannot be opened and an entry that is absent both end as an empty stream and
    // share one message.
    WexoUtils::Stream reader = file ? file.OpenEntry(Wide(name), false) : WexoUtils::Stream();
    if (!reader) {
        std::fprintf(stderr, "ziptool: no entry %s in %s\n", name, archive);
        return 1;
    }
    char buffer[65536];
    for (;;) {
        uint64_t got = 0;
        // Read reports failure by its result and the end of the data by success with got at 0.
        // Blocks before a damaged one have already been written to standard output, so a caller
        // must look at the exit status.
        if (!reader.Read(buffer, sizeof buffer, got)) {
            std::fprintf(stderr, "ziptool: %s is damaged\n", name);
            return 1;
        }
        if (got == 0) return 0;
        std::fwrite(buffer, 1, got, stdout);
    }
}

// Calls the command functions directly with full temporary paths; the echoed "$" lines show short
// names instead.
int Demo() {
    char folder[] = "/tmp/ziptool-XXXXXX";
    if (mkdtemp(folder) == nullptr) return 1;
    const std::string archive = std::string(folder) + "/demo.zip";
    const std::string note = std::string(folder) + "/note.txt";
    if (FILE* out = std::fopen(note.c_str(), "wb")) {
        for (int i = 0; i < 5; ++i)
            std::fprintf(out, "line %d of a note that compresses well\n", i);
        std::fclose(out);
    }
    // Each command yields 0 or 1, so or-ing them runs every step even after a failure and returns
    // 1 if one failed.
    int failed = 0;
    std::printf("$ ziptool add demo.zip docs/note.txt note.txt\n");
    failed |= Add(archive.c_str(), "docs/note.txt", note.c_str());
    std::printf("$ ziptool add demo.zip docs/copy.txt note.txt\n");
    failed |= Add(archive.c_str(), "docs/copy.txt", note.c_str());
    std::printf("$ ziptool list demo.zip\n");
    failed |= List(archive.c_str());
    std::printf("$ ziptool rm demo.zip docs/copy.txt\n");
    failed |= Remove(archive.c_str(), "docs/copy.txt");
    std::printf("$ ziptool list demo.zip\n");
    failed |= List(archive.c_str());
    std::printf("$ ziptool cat demo.zip docs/note.txt\n");
    std::fflush(stdout);
    failed |= Cat(archive.c_str(), "docs/note.txt") != 0;
    // Both files must go before rmdir, which fails on a folder that is not empty.
    std::remove(note.c_str());
    std::remove(archive.c_str());
    rmdir(folder);
    return failed;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    if (argc == 1) return Demo();
    const std::string command = argv[1];
    // argc counts the program and the command too, so "list <archive>" is 3. A wrong count falls
    // through to the usage text and status 2, distinct from a failed command's 1.
    if (command == "list" && argc == 3) return List(argv[2]);
    if (command == "add" && argc == 5) return Add(argv[2], argv[3], argv[4]);
    if (command == "rm" && argc == 4) return Remove(argv[2], argv[3]);
    if (command == "cat" && argc == 4) return Cat(argv[2], argv[3]);
    std::fprintf(stderr, "usage: ziptool list|add|rm|cat <archive> [name] [file]\n");
    return 2;
}
