#include "containers/zip/zip_file_impl.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "foundation/io/file.h"
#include "foundation/io/native_path.h"
#include "foundation/io/path.h"
#include "foundation/streams/file_stream.h"
#include "platform/win/file_system.h"

namespace {

using String = ZipArchive::String;

void RealSleep(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::atomic<ZipFile::SleepFunction>& SleepHook() {
    static std::atomic<ZipFile::SleepFunction> hook{nullptr};
    return hook;
}

void Sleep(uint32_t milliseconds) {
    const ZipFile::SleepFunction hook = SleepHook().load();
    (hook ? hook : RealSleep)(milliseconds);
}

// Puts what was written to the stream on the disk; streams that keep no file have nothing to do.
bool Flush(WexoUtils::Stream& stream) {
    const HRESULT hr = static_cast<IStream*>(stream)->Commit(0);
    return SUCCEEDED(hr) || hr == E_NOTIMPL;
}

// The commit waits at most this often for a locked file, 100 ms longer each time up to 1 s.
constexpr int kLockedWaits = 10;

}  // namespace

ZipFile::SleepFunction ZipFile::SetSleepHook(SleepFunction sleep) {
    return SleepHook().exchange(sleep);
}

ZipFileImpl::~ZipFileImpl() {
    closing_ = true;
    // A caller told that its commit failed must find the file as it was unless it tried again.
    if (commitFailed_ && !discarding_) PrepareDiscard();
    if (!discarding_) Commit();
    sources_.clear();
    output_ = nullptr;
    archives_.clear();
    for (const String& path : temporaryFiles_) DeleteFileW(path);
    if (discarding_ && !createdPath_.IsEmpty()) DeleteFileW(createdPath_);
}

bool ZipFileImpl::Discard() {
    if (refs_.load() >= 2) return false;
    PrepareDiscard();
    Release();
    return true;
}

void ZipFileImpl::PrepareDiscard() {
    const bool modified = std::any_of(archives_.begin(), archives_.end(),
                                      [](const auto& archive) { return archive->modified; });
    // Entries appended to an existing file's own stream replaced its central directory: only
    // the commit leaves that file readable.
    const bool appendedInPlace = !isNew_ && mode_ == ZipFile::OpenMode::Append &&
                                 !archives_.empty() && archives_.front()->dataEnd != readDataEnd_;
    if (modified && !appendedInPlace) {
        discarding_ = true;
    } else {
        // Nothing to drop (a committed file stays), or the commit is what keeps the file whole.
        createdPath_ = String();
    }
}

bool ZipFileImpl::CommitAnswered() {
    if (refs_.load() >= 2) return false;
    const bool committed = Commit();
    commitFailed_ = !committed;
    return committed;
}

void ZipFileImpl::Release() {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1 && !closing_) delete this;
}

ZipFile ZipFileImpl::NewReference() {
    AddRef();
    return ZipFile(this);
}

ZipFile ZipFileImpl::OpenArchive(WexoUtils::Stream stream, ZipFile::OpenMode mode) {
    auto archive =
        std::make_unique<ZipArchive>(std::move(stream), mode == ZipFile::OpenMode::ReadOnly);
    if (!archive->ReadCentralDirectory()) return ZipFile();
    auto* impl = new ZipFileImpl();
    impl->mode_ = mode;
    impl->readDataEnd_ = archive->dataEnd;
    if (mode == ZipFile::OpenMode::Append) {
        impl->output_ = archive.get();
    } else {
        impl->sources_.push_back(archive.get());
    }
    impl->archives_.push_back(std::move(archive));
    return ZipFile(impl);
}

ZipFile ZipFileImpl::CreateNew(WexoUtils::Stream stream) {
    auto* impl = new ZipFileImpl();
    impl->mode_ = ZipFile::OpenMode::Append;
    impl->isNew_ = true;
    auto archive = std::make_unique<ZipArchive>(std::move(stream), false);
    // Even without entries the file gets its end record, so that it opens again.
    archive->modified = true;
    impl->createdPath_ = archive->GetPath();
    impl->output_ = archive.get();
    impl->archives_.push_back(std::move(archive));
    return ZipFile(impl);
}

WexoUtils::Stream ZipFileImpl::CreateEntryWriter(const ZipEntry& entry, bool raw, bool seekable) {
    if (mode_ == ZipFile::OpenMode::ReadOnly) return WexoUtils::Stream();
    for (const auto& archive : archives_) {
        const ZipEntry* existing = archive->FindEntry(entry.name);
        if (existing != nullptr && existing->pending) return WexoUtils::Stream();
    }
    // One open writer per output; an entry the output already holds is replaced in a new one.
    if (output_ == nullptr || outputRefused_ || output_->HasPendingEntry() ||
        output_->FindEntry(entry.name)) {
        if (!CreateOutputArchive()) return WexoUtils::Stream();
    }
    for (ZipArchive* source : sources_) source->RemoveEntries(entry.name);
    return ZipArchive::CreateEntryWriter(output_, NewReference(), entry, raw, seekable);
}

bool ZipFileImpl::CreateOutputArchive() {
    String folder;
    if (!archives_.empty()) {
        const String path = archives_.back()->GetPath();
        if (!path.IsEmpty()) folder = SystemIO::Path::GetFolderName(path);
    }
    const String temporary = SystemIO::Path::GetTempFileName(folder);
    if (temporary.IsEmpty()) return false;
    WexoUtils::Stream stream = WexoUtils::FileStream::Open(temporary, GENERIC_READ | GENERIC_WRITE,
                                                           FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (!stream) {
        DeleteFileW(temporary);
        return false;
    }
    temporaryFiles_.push_back(temporary);
    auto archive = std::make_unique<ZipArchive>(std::move(stream), false);
    if (output_ != nullptr) sources_.push_back(output_);
    if (!sources_.empty()) archive->comment = sources_.back()->comment;
    archive->modified = true;
    output_ = archive.get();
    outputRefused_ = false;
    archives_.push_back(std::move(archive));
    if (hookFunction_ != nullptr && !hookFunction_(hookObject_)) {
        // Kept in place (entries the hook wrote stay readable), but never written into again.
        outputRefused_ = true;
        return false;
    }
    return true;
}

void ZipFileImpl::ReleaseStreams() {
    for (const auto& archive : archives_) {
        archive->ReleaseStream();
        archive->modified = false;
    }
}

bool ZipFileImpl::Commit() {
    if (refs_.load() >= 2) return false;
    if (replacePending_) return ReplaceSource();
    for (const auto& archive : archives_) {
        if (archive->HasPendingEntry() || archive->HasFailedEntry()) return false;
    }
    const bool modified = std::any_of(archives_.begin(), archives_.end(),
                                      [](const auto& archive) { return archive->modified; });
    if (!modified) {
        ReleaseStreams();
        return true;
    }
    if (output_ == nullptr || outputRefused_ || output_->HasDeletedEntry()) {
        if (!CreateOutputArchive()) return false;
    }
    const size_t before = output_->Entries().size();
    // After a failure what this commit copied goes again, so a later commit (which then starts
    // a new output) does not copy it twice.
    auto undoCopies = [this, before] {
        for (size_t at = before; at < output_->Entries().size(); ++at) {
            output_->MarkDeleted(output_->Entries()[at]);
        }
        return false;
    };
    {
        // The copies' streams take references through this one. Its release cannot destroy the
        // state: the caller holds a reference, or destruction has begun.
        ZipFile self = NewReference();
        for (size_t i = 0; i < sources_.size(); ++i) {
            ZipArchive* source = sources_[i];
            if (!source->CopyEntriesTo(output_, self)) return undoCopies();
            if (i == 0) continue;
            // An earlier temporary output, now copied: its file is no longer needed.
            const String path = source->GetPath();
            source->ReleaseStream();
            source->modified = false;
            if (!path.IsEmpty() && DeleteFileW(path)) {
                temporaryFiles_.erase(
                    std::remove(temporaryFiles_.begin(), temporaryFiles_.end(), path),
                    temporaryFiles_.end());
            }
        }
    }
    if (!output_->WriteCentralDirectory()) return undoCopies();
    if (sources_.empty()) {
        // Written into the file itself: on the disk before the commit answers true.
        if (!Flush(output_->stream)) return false;
        output_->ReleaseStream();
        output_->modified = false;
        return true;
    }
    return ReplaceSource();
}

bool ZipFileImpl::ReplaceSource() {
    ZipArchive* source = sources_.front();
    if (!replacePending_) {
        sourcePath_ = source->GetPath();
        outputPath_ = output_->GetPath();
        replacePending_ = true;
    }
    auto forget = [this](const String& path) {
        temporaryFiles_.erase(std::remove(temporaryFiles_.begin(), temporaryFiles_.end(), path),
                              temporaryFiles_.end());
    };
    if (!sourcePath_.IsEmpty() && !outputPath_.IsEmpty()) {
        source->ReleaseStream();
        output_->ReleaseStream();
        for (int wait = 1; wait <= kLockedWaits && SystemIO::File::IsLocked(sourcePath_); ++wait) {
            Sleep(static_cast<uint32_t>(std::min(100 * wait, 1000)));
        }
        // The output was made owner-only; a save must not change who may read the file.
        const std::string sourceFile = SystemIO::Native::ToUtf8(sourcePath_.GetString());
        Platform::Win32::SetPermissions(
            SystemIO::Native::ToUtf8(outputPath_.GetString()).c_str(),
            Platform::Win32::ReplacementPermissions(sourceFile.c_str()));
        // A failed replacement leaves the file as it was; the output stays for another try.
        if (!SystemIO::File::ReplaceWithBackup(outputPath_, sourcePath_, 0, nullptr)) return false;
        forget(outputPath_);
    } else {
        WexoUtils::Stream& target = source->stream;
        WexoUtils::Stream& result = output_->stream;
        if (!target || !result) return false;
        const uint64_t size = result.GetSize();
        // The size first: when that fails nothing has changed.
        if (!result.SeekToBegin() || !target.SeekToBegin() || !target.SetSize(size)) return false;
        uint64_t copied = 0;
        if (!result.CopyTo(target, &copied) || copied != size || !Flush(target)) {
            // The output is now the only whole copy; it is kept.
            forget(outputPath_);
            return false;
        }
        source->ReleaseStream();
        output_->ReleaseStream();
        if (!outputPath_.IsEmpty() && DeleteFileW(outputPath_)) forget(outputPath_);
    }
    replacePending_ = false;
    ReleaseStreams();
    return true;
}
