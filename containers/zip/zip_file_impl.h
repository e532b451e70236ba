// The shared state behind ZipFile handles and entry streams: the file's archives, the output
// that new entries go into, and the commit that puts the result in the file's place.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "containers/zip/zip_archive.h"
#include "containers/zip/zip_file.h"

class ZipFileImpl {
public:
    ZipFileImpl() = default;
    ZipFileImpl(const ZipFileImpl&) = delete;
    ZipFileImpl& operator=(const ZipFileImpl&) = delete;
    // Commits (the answer is ignored), then lets go of every archive; temporary outputs that
    // did not replace the file are deleted. After a commit whose failure a caller was told of
    // (CommitAnswered) and none that succeeded since, it commits nothing: it ends as Discard
    // does, so the file stays as it was.
    ~ZipFileImpl();

    static ZipFile OpenArchive(WexoUtils::Stream stream, ZipFile::OpenMode mode);
    static ZipFile CreateNew(WexoUtils::Stream stream);

    void AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
    // Destroys the state when the count reaches 0, unless destruction has begun.
    void Release();

    // A writer of the entry in the output: refused in read-only mode and while an entry of that
    // name is being written; starts a new output when needed and removes the entries the new
    // one supersedes from the sources.
    WexoUtils::Stream CreateEntryWriter(const ZipEntry& entry, bool raw, bool seekable);
    bool CreateOutputArchive();
    bool Commit();
    // Commit for ZipFile::Commit and Close, whose callers are told the answer.
    bool CommitAnswered();
    // Destroys the state without its final commit (see ZipFile::Discard).
    bool Discard();

    // A handle holding one new reference to this state.
    ZipFile NewReference();

    std::atomic<uint32_t> refs_{1};
    bool closing_ = false;
    std::vector<ZipArchive*> sources_;
    ZipArchive* output_ = nullptr;
    std::vector<std::unique_ptr<ZipArchive>> archives_;
    void* hookObject_ = nullptr;
    bool (*hookFunction_)(void*) = nullptr;
    ZipFile::OpenMode mode_ = ZipFile::OpenMode::ReadOnly;
    bool isNew_ = false;

private:
    bool ReplaceSource();
    // Makes the destructor drop the changes, unless only the commit keeps the file readable.
    void PrepareDiscard();
    void ReleaseStreams();

    // Files made for temporary outputs that are still ours to delete.
    std::vector<ZipArchive::String> temporaryFiles_;
    // The output is complete and waits for the replacement, which failed before.
    bool replacePending_ = false;
    // The new-output hook refused the output: it takes no entry, the next write or commit
    // starts a fresh one (so a "mimetype" that could not be written first is written first
    // into the next output instead of being left out).
    bool outputRefused_ = false;
    // Set by Discard: the destructor commits nothing and removes the created file.
    bool discarding_ = false;
    // The last commit a caller was told of failed.
    bool commitFailed_ = false;
    // The file that the open created (IsNew), and where its own archive's data ended when read.
    ZipArchive::String createdPath_;
    uint64_t readDataEnd_ = 0;
    ZipArchive::String sourcePath_;
    ZipArchive::String outputPath_;
};
