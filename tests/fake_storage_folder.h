// Test support: a cloud storage folder that only says who it is (its provider, id and parent's
// id); every listing and change fails.
#pragma once

#include <atomic>
#include <vector>

#include "cloud/onedrive/storage.h"

namespace WexoTest {

// Counted: the last Release deletes it. Make it with new, or keep the first reference of a local
// one for its whole life. Without a provider, the folder belongs to the provider `providerId`.
class FakeStorageFolder final : public WexoCloud::Storage::Folder {
public:
    using String = WexoCloud::Storage::String;
    template <typename T>
    using Ptr = WexoUtils::comlike_ptr<T>;

    FakeStorageFolder(WexoCloud::Storage::Provider* provider, String id, String parent,
                      GUID providerId = {})
        : provider_(provider), providerId_(providerId), id_(id), parent_(parent) {}

    // The references held now.
    int References() const { return refs_; }

    void AddRef() override { ++refs_; }
    void Release() override {
        if (--refs_ == 0) delete this;
    }
    Type GetType() override { return TypeFolder; }
    GUID GetProviderID() override { return provider_ ? provider_->GetID() : providerId_; }
    WexoCloud::Storage::Provider* GetProvider() override { return provider_; }
    String GetID() override { return id_; }
    String GetParentID() override { return parent_; }
    String GetName() override { return {}; }
    String GetDescription() override { return {}; }
    String GetThumbnail() override { return {}; }
    String GetPreview() override { return {}; }
    String GetLink() override { return {}; }
    WexoUtils::Time GetCreationTime() override { return {}; }
    WexoUtils::Time GetModificationTime() override { return {}; }
    bool Delete() override { return false; }
    bool Rename(const wchar_t*) override { return false; }
    void ClearCache() override {}
    bool GetObjects(std::vector<Ptr<Object>>&) override { return false; }
    bool GetFiles(std::vector<Ptr<WexoCloud::Storage::File>>&) override { return false; }
    bool GetFolders(std::vector<Ptr<Folder>>&) override { return false; }
    int32_t GetObjectCount() override { return 0; }
    bool IsRoot() override { return parent_.IsEmpty(); }
    Ptr<WexoCloud::Storage::File> Upload(const wchar_t*, uint64_t, WexoUtils::Stream,
                                         WexoCloud::Storage::ProgressCallback) override {
        return nullptr;
    }
    Ptr<Folder> CreateFolder(const wchar_t*, const wchar_t*) override { return nullptr; }
    bool GetObjectsByName(const wchar_t*, std::vector<Ptr<Object>>&) override { return false; }
    bool GetFilesByName(const wchar_t*, std::vector<Ptr<WexoCloud::Storage::File>>&) override {
        return false;
    }
    bool GetFoldersByName(const wchar_t*, std::vector<Ptr<Folder>>&) override { return false; }

private:
    std::atomic<int> refs_{1};
    WexoCloud::Storage::Provider* provider_;
    GUID providerId_;
    String id_;
    String parent_;
};

}  // namespace WexoTest
