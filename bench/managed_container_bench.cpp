// Opening 1,000 small containers and reading five properties (title, authors, rating, creation
// date, document identifier) and the thumbnail of each: the managed container class against
// libzip reading the metadata part and the thumbnail entry, with exempi parsing the packet and
// reading the same properties. The managed class also reads the MIME type, the links and the
// root-file list at every open, as a container must; the libzip side knows the part names. The
// native handle doing the same reads shows what the managed layer adds.
#include <benchmark/benchmark.h>
#include <exempi/xmp.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "containers/managed/zip_container.h"
#include "xml/metadata/schema.h"

namespace {

namespace Schema = ZipContainerSchema::Metadata;
using WString = WexoPlatform::WexoStringW;
// Used both to build the fixture and to scale the item counts, so the two stay in step.
constexpr int kContainers = 1000;

// The containers, made once in a private temporary folder that goes with the program.
class Fixture {
public:
    Fixture() {
        // An unset and an empty TMPDIR both fall back to /tmp.
        const char* tmp = std::getenv("TMPDIR");
        std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/container-bench-XXXXXX";
        // mkdtemp writes the chosen letters over the six X's in place, so it needs the string's
        // writable buffer, and the path is kept only afterwards.
        if (mkdtemp(folder.data()) == nullptr) std::abort();
        folder_ = folder;
        for (int i = 0; i < kContainers; ++i) {
            // Gives 0.zip to 999.zip inside the folder.
            paths_.push_back((folder_ / std::to_string(i)).string() + ".zip");
            Make(paths_.back(), i);
        }
    }
    ~Fixture() { std::filesystem::remove_all(folder_); }
    const std::vector<std::string>& Paths() const { return paths_; }

private:
    // Writes one container through the native handle, with the values the benchmarks later read.
    // Titles differ by number, such as "Title 7" for i = 7; the other values set here are the same
    // in all containers.
    static void Make(const std::string& path, int i) {
        const std::wstring wide(path.begin(), path.end());
        ::ZipContainer native = ::ZipContainer::Open(wide.c_str(), ZipFile::OpenMode::ReadWrite,
                                                     L"application/x-vnd.example.doc+zip", {});
        MultiLanguageString title;
        title.SetDefaultLangString(L"Title " + WString(std::to_wstring(i).c_str()));
        native.SetMetadata(Schema::Title, title);
        // Two authors, so that readers have a real list to walk and join.
        native.SetMetadata(Schema::Author, std::vector<WString>{L"Ann", L"Bob"});
        native.SetMetadata(Schema::Rating, 3.5);
        native.SetMetadata(Schema::DocumentID,
                           WexoUtils::Guid::Parse(L"6f9619ff-8b86-d011-b42d-00c04fc964ff"));
        ZipContainerImpl::ImageHolder image = std::make_unique<ZipContainerImpl::HeldImage>(
            new Gdiplus::Bitmap(32, 32, Gdiplus::PixelFormat24bppRGB));
        // Close comes second because the thumbnail has to be stored before the container is
        // finished. A failure of either stops the program, as timings over incomplete containers
        // would mean nothing.
        if (!native.GetEngine()->StoreThumbnail(image, true) || !native.Close()) std::abort();
    }

    std::filesystem::path folder_;
    std::vector<std::string> paths_;
};

// The fixture is built on the first call and then shared by the three benchmarks. As a
// function-local static it is destroyed at normal program exit, which removes the folder.
const Fixture& Containers() {
    static const Fixture fixture;
    return fixture;
}

// The buffer is the caller's, kept across containers: the libzip side allocates only what the
// entry holds, so a fresh 64 KiB buffer a container would weigh on this side alone.
int64_t ReadAll(Platform::Clr::Stream& stream, std::vector<uint8_t>& buffer) {
    // Reads until Read returns 0 and gives back the byte count, so 0 means an empty stream. Each
    // read overwrites the buffer from its start, since just the count matters. The buffer must not
    // be empty, or there would be no room to read into.
    int64_t total = 0;
    while (const int32_t n = stream.Read(buffer, 0, static_cast<int32_t>(buffer.size())))
        total += n;
    return total;
}

void BM_ManagedContainer(benchmark::State& state) {
    using WexoInterop::MetadataProperty;
    // Converted ahead of the timing loop, so the cost of widening the paths is not measured. Bytes
    // are widened one for one, which suits ASCII paths.
    std::vector<std::u16string> paths;
    for (const std::string& path : Containers().Paths())
        paths.emplace_back(path.begin(), path.end());
    std::vector<uint8_t> buffer(65536);
    for (auto _ : state) {
        for (const std::u16string& path : paths) {
            // Opened and destroyed once for each path inside the timed loop, so the measurement
            // covers opening and closing as well as the reads.
            WexoInterop::ZipContainer container(path, WexoInterop::ZipFileOpenMode::ReadOnly);
            benchmark::DoNotOptimize(
                container.GetMultiLanguageStringMetadata(MetadataProperty::Title));
            benchmark::DoNotOptimize(container.GetStringMetadata(MetadataProperty::Author));
            benchmark::DoNotOptimize(container.GetValueMetadata(MetadataProperty::Rating));
            benchmark::DoNotOptimize(container.GetDateMetadata(MetadataProperty::CreateDate));
            benchmark::DoNotOptimize(container.GetGUIDMetadata(MetadataProperty::DocumentID));
            // Declared after the container, so this reference is released before the container is
            // destroyed.
            const Platform::Clr::StreamRef thumbnail = container.GetThumbnail(0, 0);
            // The null test comes first because ReadAll is given the dereferenced stream.
            if (!thumbnail || ReadAll(*thumbnail, buffer) == 0) state.SkipWithError("no thumbnail");
        }
    }
    // One iteration goes through all the containers, so 5 iterations count as 5,000 items and the
    // rate reads as containers per second.
    state.SetItemsProcessed(state.iterations() * kContainers);
}

// The same reads on the native handle, to tell the managed layer's share.
void BM_NativeContainer(benchmark::State& state) {
    std::vector<std::wstring> paths;
    for (const std::string& path : Containers().Paths())
        paths.emplace_back(path.begin(), path.end());
    for (auto _ : state) {
        for (const std::wstring& path : paths) {
            ::ZipContainer container =
                ::ZipContainer::Open(path.c_str(), ZipFile::OpenMode::ReadOnly, nullptr, {});
            benchmark::DoNotOptimize(container.GetMetadata<MultiLanguageString>(Schema::Title));
            benchmark::DoNotOptimize(container.GetStringMetadata(Schema::Author));
            benchmark::DoNotOptimize(container.GetMetadata(Schema::Rating).Get<double>());
            benchmark::DoNotOptimize(container.GetMetadata<WexoUtils::Time>(Schema::CreateDate));
            benchmark::DoNotOptimize(container.GetMetadata(Schema::DocumentID));
            // Finding the image and opening it are two steps here: the search yields the entry's
            // name, which OpenFile then takes.
            const auto [name, info] =
                container.FindBestMatchImage(kRootFileKindThumbnail, 0, 0, -1);
            // A fresh vector for each container, so that the emptiness test below speaks for this
            // thumbnail and not an earlier one.
            std::vector<uint8_t> bytes;
            WexoUtils::Stream thumbnail = container.OpenFile(name.GetString(), false);
            if (!thumbnail || !thumbnail.ReadAppend(bytes, 1 << 20) || bytes.empty()) {
                state.SkipWithError("no thumbnail");
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kContainers);
}

// Returns an entry's uncompressed bytes, or an empty string when it is missing or cannot be read
// in full. An entry of zero length gives the same empty string, so callers treat empty as "nothing
// there".
std::string ReadEntry(zip_t* archive, const char* name) {
    zip_stat_t stat;
    zip_file_t* entry = zip_fopen(archive, name, 0);
    if (entry == nullptr || zip_stat(archive, name, 0, &stat) != 0) return {};
    // The size from the archive's directory lets the string be allocated once at its final length;
    // a read that delivers fewer bytes is rejected below.
    std::string bytes(stat.size, '\0');
    const zip_int64_t got = zip_fread(entry, bytes.data(), bytes.size());
    zip_fclose(entry);
    return got == static_cast<zip_int64_t>(bytes.size()) ? bytes : std::string();
}

void BM_LibzipExempi(benchmark::State& state) {
    // exempi has to be initialised before its other functions are used.
    xmp_init();
    const char* dc = "http://purl.org/dc/elements/1.1/";
    const char* xmpNs = "http://ns.adobe.com/xap/1.0/";
    const char* mm = "http://ns.adobe.com/xap/1.0/mm/";
    // These two strings are reused for all containers: exempi writes its results into them, so a
    // value must be used or copied before the next call overwrites it.
    XmpStringPtr value = xmp_string_new();
    XmpStringPtr language = xmp_string_new();
    for (auto _ : state) {
        for (const std::string& path : Containers().Paths()) {
            int error = 0;
            zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
            if (archive == nullptr) {
                state.SkipWithError("zip_open failed");
                break;
            }
            // The packet must stay alive while xmp_new parses it, which its scope guarantees.
            const std::string packet = ReadEntry(archive, "META-INF/metadata.xml");
            XmpPtr xmp = xmp_new(packet.data(), packet.size());
            // Asks for the "x-default" entry of the title with no generic language given. The text
            // goes to value and the language actually found to language.
            benchmark::DoNotOptimize(xmp_get_localized_text(xmp, dc, "title", "", "x-default",
                                                            language, value, nullptr));
            std::string authors;
            // XMP arrays count from 1, and the call returns false past the last item, which ends
            // the loop. "Ann" and "Bob" become "Ann,Bob".
            for (int32_t i = 1; xmp_get_array_item(xmp, dc, "creator", i, value, nullptr); ++i) {
                if (i > 1) authors += ',';
                authors += xmp_string_cstr(value);
            }
            benchmark::DoNotOptimize(authors);
            double rating = 0;
            benchmark::DoNotOptimize(
                xmp_get_property_float(xmp, xmpNs, "Rating", &rating, nullptr));
            XmpDateTime date;
            benchmark::DoNotOptimize(
                xmp_get_property_date(xmp, xmpNs, "CreateDate", &date, nullptr));
            benchmark::DoNotOptimize(xmp_get_property(xmp, mm, "DocumentID", value, nullptr));
            xmp_free(xmp);
            if (ReadEntry(archive, "previews/thumbnail.png").empty())
                state.SkipWithError("no thumbnail");
            // Closes the archive without writing anything, which fits one opened for reading. It
            // comes after the last ReadEntry because entries are read through the archive handle;
            // the strings already returned are independent copies.
            zip_discard(archive);
        }
    }
    xmp_string_free(language);
    xmp_string_free(value);
    state.SetItemsProcessed(state.iterations() * kContainers);
}

}  // namespace

// A reported time is for a pass over all 1,000 containers, so 250 ms means 0.25 ms a container.
BENCHMARK(BM_ManagedContainer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeContainer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibzipExempi)->Unit(benchmark::kMillisecond);
