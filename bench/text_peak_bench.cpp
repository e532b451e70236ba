// Peak memory of reading one long line of text, as a multiple of the decoded text's size: the
// reader should hold little beyond the text it returns. Each read runs in a child process that
// reports how far its peak resident size grew.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "foundation/streams/stream_base.h"
#include "foundation/text/text_stream.h"

namespace {

// `size` bytes of 'a' without a line end, holding none of them; it tells its size.
class LetterSource : public WexoUtils::StreamBase {
public:
    explicit LetterSource(uint64_t size) : size_(size) {}
    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        const auto n = static_cast<ULONG>(std::min<uint64_t>(cb, size_ - position_));
        std::memset(pv, 'a', n);
        position_ += n;
        if (pcbRead) *pcbRead = n;
        return S_OK;
    }
    HRESULT Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER* p) override {
        if (p) p->QuadPart = position_;
        return S_OK;
    }
    HRESULT Stat(STATSTG* stat, DWORD flags) override {
        const HRESULT hr = StreamBase::Stat(stat, flags);
        if (SUCCEEDED(hr)) stat->cbSize.QuadPart = size_;
        return hr;
    }

private:
    uint64_t size_, position_ = 0;
};

long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// How far a child's peak resident size grows while it reads (1: ReadLine, 2: ReadToEnd), in
// bytes; -1 when the read fails.
long ChildGrowth(int method, uint64_t size) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        const long before = PeakKiB();
        WexoUtils::TextStreamReader reader(WexoUtils::Stream(new LetterSource(size), false),
                                           L"UTF-8");
        const auto text = method == 1 ? reader.ReadLine() : reader.ReadToEnd();
        long growth = (PeakKiB() - before) * 1024L;
        if (static_cast<uint64_t>(text.GetLength()) != size) growth = -1;
        (void)!write(fds[1], &growth, sizeof growth);
        _exit(0);
    }
    close(fds[1]);
    long growth = -1;
    if (read(fds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return growth;
}

// Range 0: ReadLine, 1: ReadToEnd.
void BM_LongLinePeak(benchmark::State& state) {
    constexpr uint64_t kSize = 64u << 20;
    long growth = 0;
    for (auto _ : state) growth = ChildGrowth(static_cast<int>(state.range(0)) + 1, kSize);
    state.counters["peak_per_decoded"] = growth < 0 ? -1 : growth / (4.0 * kSize);
}
BENCHMARK(BM_LongLinePeak)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
