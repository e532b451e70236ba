// Bulk transfers over loopback: 1 GiB down and 256 MiB up through the request layer and the
// libcurl table, against libcurl's easy interface used directly on the same server. Reports
// time, throughput and the growth of resident memory during the transfer.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cloud/http/request.h"
#include "foundation/streams/mem_stream.h"
#include "tests/http_server.h"

namespace {

using Server = WexoTest::HttpTestServer;

// 1 shifted left by 30 is 1,073,741,824 bytes, and 256 shifted by 20 is 268,435,456. The download
// is asked for by size alone, whereas the upload needs a string of kUp bytes held in memory.
constexpr uint64_t kDown = uint64_t{1} << 30;
constexpr uint64_t kUp = uint64_t{256} << 20;

// Resident bytes now.
uint64_t Resident() {
    // The first two numbers of statm are total and resident size, both in pages, so the second is
    // multiplied by the page size: 2,500 pages of 4,096 bytes give 10,240,000. When the file
    // cannot be opened or parsed, the result is 0.
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return static_cast<uint64_t>(resident) * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

// Tracks the highest resident size seen at the moments Sample is called; a spike between two
// samples goes unseen. The baseline is taken at construction, so memory that should not count as
// growth has to be allocated before.
class PeakMemory {
public:
    PeakMemory() : base_(Resident()), peak_(base_) {}
    void Sample() {
        const uint64_t now = Resident();
        if (now > peak_) peak_ = now;
    }
    // The peak starts at the baseline and never falls, so the unsigned subtraction cannot wrap. A
    // base of 50 MiB and a peak of 62 MiB give 12.0.
    double GrowthMiB() const { return static_cast<double>(peak_ - base_) / (1 << 20); }

private:
    // The order matters: members are initialised as declared, and peak_ is copied from base_.
    uint64_t base_, peak_;
};

Server::Reply Generated(uint64_t size) {
    Server::Reply reply;
    reply.generatedSize = size;
    return reply;
}

// Widens byte by byte without decoding, which is right for ASCII text such as the test server's
// addresses.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Call it after the timing loop, when iterations() is final: two downloads of 1 GiB report 2 GiB
// processed. The growth is the peak over all iterations, not an average.
void Report(benchmark::State& state, uint64_t bytes, const PeakMemory& memory) {
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
    state.counters["peak_growth_MiB"] = memory.GrowthMiB();
}

void BM_Wexo_Download(benchmark::State& state) {
    PeakMemory memory;
    for (auto _ : state) {
        Server server({Generated(kDown)}, {.keepBodies = false});
        WexoWeb::Http::Request request(Wide(server.Url("/down")).c_str(), nullptr);
        WexoWeb::Http::Response response = request.Send();
        WexoUtils::Stream body = response.GetBodyStream();
        std::vector<char> buffer(1 << 16);
        uint64_t total = 0, read = 0;
        int sample = 0;
        while (body.Read(buffer.data(), buffer.size(), read) && read > 0) {
            total += read;
            // Sampling opens a file under /proc, so it is done once in 256 reads. With full 64 KiB
            // reads that is once in 16 MiB, or 64 samples a download.
            if (++sample % 256 == 0) memory.Sample();
        }
        // A failed read ends the loop just as the end of the body does; the total tells the two
        // apart.
        if (total != kDown) state.SkipWithError("short download");
    }
    Report(state, kDown, memory);
}

void BM_Wexo_Upload(benchmark::State& state) {
    const std::string payload(kUp, 'u');
    // Made after the payload, so the payload's 256 MiB belong to the baseline and not to the
    // growth.
    PeakMemory memory;
    for (auto _ : state) {
        Server server({Server::Reply{}}, {.keepBodies = false});
        WexoWeb::Http::Request request(Wide(server.Url("/up")).c_str(), L"PUT");
        request.SetBody(WexoUtils::MemStream::CreateOnBytes(payload.data(), payload.size()));
        WexoWeb::Http::Response response = request.Send();
        // Taken while the request and the response are still alive, so what they hold is included.
        memory.Sample();
        if (!response.IsSuccess() || server.Requests().at(0).bodySize != kUp)
            state.SkipWithError("upload failed");
    }
    Report(state, kUp, memory);
}

// libcurl hands the body over in pieces. Returning the full size tells it the piece was consumed;
// any smaller number would make it stop the transfer with a write error.
size_t Discard(char*, size_t size, size_t count, void* user) {
    static_cast<PeakMemory*>(user)->Sample();
    return size * count;
}

void BM_Curl_Download(benchmark::State& state) {
    PeakMemory memory;
    for (auto _ : state) {
        Server server({Generated(kDown)}, {.keepBodies = false});
        CURL* curl = curl_easy_init();
        const std::string url = server.Url("/down");
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &memory);
        if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("download failed");
        curl_easy_cleanup(curl);
    }
    Report(state, kDown, memory);
}

void BM_Curl_Upload(benchmark::State& state) {
    const std::string payload(kUp, 'u');
    PeakMemory memory;
    for (auto _ : state) {
        Server server({Server::Reply{}}, {.keepBodies = false});
        CURL* curl = curl_easy_init();
        const std::string url = server.Url("/up");
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        // POSTFIELDS makes this a POST; CUSTOMREQUEST changes just the method word, so the body
        // goes out as a PUT.
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT");
        // libcurl keeps this pointer without copying the bytes, so payload must outlive the
        // transfer.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(kUp));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &memory);
        if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("upload failed");
        curl_easy_cleanup(curl);
        memory.Sample();
    }
    Report(state, kUp, memory);
}

BENCHMARK(BM_Wexo_Download)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Curl_Download)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Wexo_Upload)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Curl_Upload)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
