#include "foundation/text/text_stream.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "foundation/streams/mem_stream.h"
#include "foundation/streams/stream_base.h"
#include "platform/win/codepage.h"
#include "tests/child_process.h"
#include "tests/limited_sink.h"
#include "tests/text_helpers.h"

namespace {

using WexoTest::Wide;

using WexoPlatform::WexoStringT;
using WexoUtils::Stream;
using WexoUtils::TextStreamReader;
using WexoUtils::TextStreamWriter;

using Bytes = std::vector<uint8_t>;

Stream BytesStream(const Bytes& bytes) {
    return WexoUtils::MemStream::CreateFromCopy(bytes.data(), bytes.size());
}

Bytes Ascii(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Test-side encoder for ASCII text, independent of the writer.
Bytes Encode(const std::string& text, uint32_t kind) {
    Bytes out;
    for (unsigned char c : text) {
        if (kind == WexoUtils::kTextKindUtf16LE) {
            out.push_back(c);
            out.push_back(0);
        } else if (kind == WexoUtils::kTextKindUtf16BE) {
            out.push_back(0);
            out.push_back(c);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

TEST(TextEncodingTable, KindAndCodePageRows) {
    struct Case {
        const wchar_t* name;
        uint32_t kind;
        uint32_t codePage;
    } cases[] = {
        {L"UTF-8", 3, 65001},
        {L"utf-8", 3, 65001},
        {L"UTF-7", 4, 65000},
        {L"UTF-16LE", 1, 0},
        {L"utf-16be", 2, 0},
        {L"UTF-16", 1, 0},
        {L"UTF8", 3, 0},
        {L"utf7", 4, 0},
        {L"UTF16", 1, 0},
        {L"Windows-1250", 0, 1250},
        {L"windows-1251", 0, 1251},
        {L"WINDOWS-1252", 0, 1252},
        {L"Windows-1253", 0, 1253},
        {L"Windows-1254", 0, 1254},
        {L"Windows-1255", 0, 1255},
        {L"Windows-1256", 0, 1256},
        {L"Windows-1257", 0, 1257},
        {L"Windows-1258", 0, 1258},
        {L"ISO-8859-1", 0, 28591},
        {L"iso-8859-2", 0, 28592},
        {L"ISO-8859-3", 0, 28593},
        {L"ISO-8859-4", 0, 28594},
        {L"ISO-8859-5", 0, 28595},
        {L"ISO-8859-6", 0, 28596},
        {L"ISO-8859-8", 0, 28598},
        {L"ISO-8859-9", 0, 28599},
        {L"ISO-8859-15", 0, 28605},
        {L"latin1", 0, 28591},
        {L"LATIN1", 0, 28591},
        // Names outside the tables, and near misses: the lengths must match exactly.
        {L"ISO-8859-7", 0, 0},
        {L"UTF-8 ", 0, 0},
        {L"UTF-", 0, 0},
        {L"shift_jis", 0, 0},
        {L"", 0, 0},
        {nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        uint32_t kind = 99, codePage = 99;
        WexoUtils::LookupTextEncoding(c.name, kind, codePage);
        EXPECT_EQ(kind, c.kind) << (c.name ? c.name : L"(null)");
        EXPECT_EQ(codePage, c.codePage) << (c.name ? c.name : L"(null)");
    }
}

// The same lines in every layout: a CR as the last byte of the first 4,096-byte fill with its LF
// at the start of the next, mixed line ends, a blank line, and a last line without an end.
class ReadLineAcrossFills : public testing::TestWithParam<const wchar_t*> {};

TEST_P(ReadLineAcrossFills, SameLinesInEveryEncoding) {
    TextStreamReader probe(Stream(), GetParam());
    const uint32_t kind = probe.GetKind();
    const size_t unit =
        kind == WexoUtils::kTextKindUtf16LE || kind == WexoUtils::kTextKindUtf16BE ? 2 : 1;
    const std::string first(4096 / unit - 1, 'x');
    const std::string text = first + "\r\n" + "a\r\nb\rc\n\nlast";
    TextStreamReader reader(BytesStream(Encode(text, kind)), GetParam());

    const std::vector<std::wstring> expected = {
        std::wstring(first.begin(), first.end()), L"a", L"b", L"c", L"", L"last"};
    for (const auto& line : expected) {
        WexoStringT<wchar_t> got;
        ASSERT_TRUE(reader.ReadLine(got));
        EXPECT_EQ(Wide(got), line);
    }
    WexoStringT<wchar_t> got = L"stale";
    EXPECT_FALSE(reader.ReadLine(got));
    EXPECT_TRUE(got.IsEmpty());
    EXPECT_TRUE(reader.ReadLine().IsEmpty());
    EXPECT_TRUE(reader.IsGood());
}

INSTANTIATE_TEST_SUITE_P(Encodings, ReadLineAcrossFills,
                         testing::Values(L"UTF-8", L"latin1", L"Windows-1252", L"UTF-7",
                                         L"UTF-16LE", L"UTF-16BE"));

TEST(TextStreamReader, CrLfSplitExactlyAtTheFillBoundaryIsOneLineEnd) {
    // CR is byte 4,096 of the input (index 4,095); no blank line may appear between the lines.
    Bytes bytes(4095, 'y');
    bytes.push_back('\r');
    bytes.push_back('\n');
    bytes.push_back('z');
    TextStreamReader reader(BytesStream(bytes), L"UTF-8");
    EXPECT_EQ(reader.ReadLine().GetLength(), 4095);
    EXPECT_EQ(Wide(reader.ReadLine()), L"z");
    WexoStringT<wchar_t> line;
    EXPECT_FALSE(reader.ReadLine(line));
}

// Random lines (empty, short, and longer than what is decoded into the caller's string), mixed
// line ends and multi-byte characters, read into one string whose earlier lines the caller keeps:
// the string reuses its block from line to line, so a kept copy must never change under it.
TEST(TextStreamReader, ReusedLineStringKeepsEveryEarlierLineIntact) {
    std::mt19937 rng(1301);
    for (const wchar_t* encoding : {L"UTF-8", L"Windows-1252"}) {
        const bool utf8 = std::wstring(encoding) == L"UTF-8";
        std::string bytes;
        std::vector<std::wstring> expected;
        for (int i = 0; i < 400; ++i) {
            const int kind = static_cast<int>(rng() % 10);
            const size_t length = kind == 0 ? 0 : kind == 1 ? 16000 + rng() % 2000 : rng() % 120;
            std::wstring line;
            for (size_t k = 0; k < length; ++k) {
                const bool other = rng() % 16 == 0;
                if (other && utf8) {
                    bytes += "\xC3\xBC";
                    line += L'\u00FC';
                } else if (other) {
                    bytes += '\xE9';
                    line += L'\u00E9';
                } else {
                    const char c = static_cast<char>('a' + rng() % 26);
                    bytes += c;
                    line += static_cast<wchar_t>(c);
                }
            }
            // after a lone CR, an empty line ending in LF would read as one CR LF
            static const char* const kEnds[] = {"\n", "\r\n", "\r"};
            const bool afterCr = !bytes.empty() && bytes.back() == '\r';
            bytes += line.empty() && afterCr ? "\r" : kEnds[rng() % 3];
            expected.push_back(line);
        }
        TextStreamReader reader(BytesStream(Ascii(bytes)), encoding);
        WexoStringT<wchar_t> line;
        std::vector<WexoStringT<wchar_t>> kept;
        while (reader.ReadLine(line)) kept.push_back(line);
        ASSERT_EQ(kept.size(), expected.size()) << encoding;
        for (size_t i = 0; i < kept.size(); ++i)
            ASSERT_EQ(Wide(kept[i]), expected[i]) << encoding << " line " << i;
        EXPECT_TRUE(line.IsEmpty());
    }
}

// A string reused for lines does not keep a long line's block for the short lines after it.
TEST(TextStreamReader, ShortLinesAfterALongOneLetItsBlockGo) {
    for (const wchar_t* encoding : {L"UTF-8", L"Windows-1252", L"UTF-16LE"}) {
        TextStreamReader probe(Stream(), encoding);
        const std::string text = "short\n" + std::string(200000, 'x') + "\nab\ncd\n";
        TextStreamReader reader(BytesStream(Encode(text, probe.GetKind())), encoding);
        WexoStringT<wchar_t> line;
        for (const int length : {5, 200000, 2, 2}) {
            ASSERT_TRUE(reader.ReadLine(line)) << encoding;
            ASSERT_EQ(line.GetLength(), length) << encoding;
        }
        EXPECT_LT(line.GetAllocLength(), 200000) << encoding;
    }
}

TEST(TextStreamReader, EmptyInputAndEmptyHandle) {
    TextStreamReader empty(BytesStream({}), L"UTF-8");
    WexoStringT<wchar_t> line;
    EXPECT_FALSE(empty.ReadLine(line));
    EXPECT_TRUE(empty.ReadToEnd().IsEmpty());

    TextStreamReader none(Stream(), L"UTF-8");
    EXPECT_FALSE(none.IsGood());
    EXPECT_FALSE(none.ReadLine(line));
    EXPECT_TRUE(none.ReadToEnd().IsEmpty());
}

TEST(TextStreamReader, ByteOrderMarkPassesThrough) {
    TextStreamReader utf8(BytesStream({0xEF, 0xBB, 0xBF, 'h', 'i'}), L"UTF-8");
    EXPECT_EQ(Wide(utf8.ReadLine()), L"\uFEFFhi");
    TextStreamReader utf16(BytesStream({0xFF, 0xFE, 'h', 0, 'i', 0}), L"UTF-16");
    EXPECT_EQ(Wide(utf16.ReadToEnd()), L"\uFEFFhi");
}

TEST(TextStreamReader, Utf16ToEndAndOddLength) {
    TextStreamReader be(BytesStream({0x00, 0x41, 0x00, 0x42}), L"UTF-16BE");
    EXPECT_EQ(Wide(be.ReadToEnd()), L"AB");
    EXPECT_TRUE(be.IsGood());

    TextStreamReader odd(BytesStream({0x41, 0x00, 0x42}), L"UTF-16LE");
    EXPECT_EQ(Wide(odd.ReadToEnd()), L"A");
    EXPECT_FALSE(odd.IsGood());

    TextStreamReader oddLine(BytesStream({0x41, 0x00, 0x42}), L"UTF-16LE");
    WexoStringT<wchar_t> line;
    EXPECT_TRUE(oddLine.ReadLine(line));
    EXPECT_EQ(Wide(line), L"A");
    EXPECT_FALSE(oddLine.IsGood());
    EXPECT_FALSE(oddLine.ReadLine(line));
}

TEST(TextStreamReader, Utf16SurrogatesBecomeCodePoints) {
    // U+1F600 as a pair, then a lone high surrogate before the line end.
    TextStreamReader reader(
        BytesStream({0x3D, 0xD8, 0x00, 0xDE, 0x0A, 0x00, 0x3D, 0xD8, 0x41, 0x00}), L"UTF-16LE");
    EXPECT_EQ(Wide(reader.ReadLine()), L"\U0001F600");
    EXPECT_EQ(Wide(reader.ReadLine()), L"\uFFFDA");
}

TEST(TextStreamReader, ReadToEndAfterLinesAndInvalidUtf8) {
    TextStreamReader reader(BytesStream(Ascii("one\r\ntwo\xFF\nthree\n")), L"utf8");
    EXPECT_EQ(Wide(reader.ReadLine()), L"one");
    EXPECT_EQ(Wide(reader.ReadToEnd()), L"two\uFFFD\nthree\n");
    EXPECT_TRUE(reader.ReadToEnd().IsEmpty());
}

TEST(TextStreamReader, ReadToEndOfLongInput) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\n";
    TextStreamReader reader(BytesStream(Ascii(text)), L"latin1");
    EXPECT_EQ(Wide(reader.ReadLine()), L"line 0");
    const auto rest = reader.ReadToEnd();
    EXPECT_EQ(static_cast<size_t>(rest.GetLength()), text.size() - 7);
}

// A source of 4,096 bytes of lines ("ab\n" repeated, then "x") whose next read fails.
class FailingSource : public WexoUtils::StreamBase {
public:
    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        ++reads;
        if (position_ >= 4096) return E_FAIL;
        auto* out = static_cast<uint8_t*>(pv);
        ULONG n = 0;
        for (; n < cb && position_ < 4096; ++n, ++position_)
            out[n] = position_ == 4095 ? 'x' : "ab\n"[position_ % 3];
        if (pcbRead) *pcbRead = n;
        return S_OK;
    }
    HRESULT Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER* p) override {
        if (p) p->QuadPart = position_;
        return S_OK;
    }
    int reads = 0;

private:
    uint64_t position_ = 0;
};

TEST(TextStreamReader, StopsReadingAfterAFailedRead) {
    auto* source = new FailingSource;
    TextStreamReader reader(Stream(source, true), L"UTF-8");
    WexoStringT<wchar_t> line;
    for (int i = 0; i < 4095 / 3; ++i) {
        ASSERT_TRUE(reader.ReadLine(line));
        ASSERT_EQ(Wide(line), L"ab");
    }
    // The last line's end is never seen: the refill fails and the bytes held so far end it.
    EXPECT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(Wide(line), L"x");
    EXPECT_FALSE(reader.IsGood());
    const int reads = source->reads;
    EXPECT_FALSE(reader.ReadLine(line));
    EXPECT_TRUE(reader.ReadToEnd().IsEmpty());
    EXPECT_EQ(source->reads, reads) << "a failed reader asked its stream again";
    source->Release();
}

// `size` bytes of one repeated character ("a" in one or two bytes) without a line end, holding
// none of them; it tells its size (so readers may size their buffers) only when `sized`.
class LetterSource : public WexoUtils::StreamBase {
public:
    LetterSource(uint64_t size, bool utf16, bool sized)
        : size_(size), utf16_(utf16), sized_(sized) {}
    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        const auto n = static_cast<ULONG>(std::min<uint64_t>(cb, size_ - position_));
        auto* out = static_cast<uint8_t*>(pv);
        if (utf16_) {
            for (ULONG i = 0; i < n; ++i) out[i] = (position_ + i) % 2 ? 0 : 'a';
        } else {
            std::memset(out, 'a', n);
        }
        position_ += n;
        if (pcbRead) *pcbRead = n;
        return S_OK;
    }
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* p) override {
        if (origin != STREAM_SEEK_CUR || move.QuadPart != 0) return E_FAIL;
        if (p) p->QuadPart = position_;
        return S_OK;
    }
    HRESULT Stat(STATSTG* stat, DWORD flags) override {
        const HRESULT hr = StreamBase::Stat(stat, flags);
        if (SUCCEEDED(hr) && sized_) stat->cbSize.QuadPart = size_;
        return hr;
    }

private:
    uint64_t size_, position_ = 0;
    bool utf16_, sized_;
};

// Takes all the address space a budget leaves, down to single pages and small heap blocks (the
// step runs in a child that ends without freeing).
void UseUpMemory() {
    for (size_t size = size_t{1} << 20; size >= 4096; size /= 4)
        while (mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED) {
        }
    static void* volatile kept = nullptr;
    for (size_t size = 4096; size >= 16; size /= 4)
        while (void* block = std::malloc(size)) {
            *static_cast<void**>(block) = kept;
            kept = block;
        }
}

// A text that cannot be held under a small address-space limit fails the read cleanly (the
// reader no longer good, nothing returned) and the process goes on; one that fits is read whole.
TEST(TextStreamReader, TextTooLargeToHoldFailsTheReadAndTheProcessLives) {
    constexpr uint64_t kHuge = 48u << 20, kFits = 1u << 20, kBudget = 24u << 20;
    const struct {
        const wchar_t* encoding;
        bool toEnd;
        bool sized;
    } cases[] = {
        {L"UTF-8", false, true},    {L"UTF-8", true, true},    {L"UTF-8", true, false},
        {L"UTF-16LE", false, true}, {L"UTF-16LE", true, true}, {L"Windows-1252", false, false},
    };
    for (const auto& c : cases) {
        const bool utf16 = std::wstring(c.encoding) == L"UTF-16LE";
        const auto read = [&](uint64_t size, uint64_t expected) {
            return [&c, size, expected, utf16]() -> std::string {
                TextStreamReader reader(Stream(new LetterSource(size, utf16, c.sized), false),
                                        c.encoding);
                WexoStringT<wchar_t> text;
                if (c.toEnd) {
                    text = reader.ReadToEnd();
                } else {
                    reader.ReadLine(text);
                }
                if (static_cast<uint64_t>(text.GetLength()) != expected)
                    return "read " + std::to_string(text.GetLength()) + " characters";
                if (reader.IsGood() != (expected != 0)) return "wrong good flag";
                if (expected == 0 && (reader.ReadLine(text) || !text.IsEmpty()))
                    return "a failed reader went on";
                return {};
            };
        };
        SCOPED_TRACE(testing::Message() << (c.toEnd ? "ReadToEnd " : "ReadLine ") << c.encoding
                                        << (c.sized ? " sized" : " unsized"));
        EXPECT_EQ(WexoTest::RunInChild(read(kHuge, 0), kBudget), "");
        EXPECT_EQ(WexoTest::RunInChild(read(kFits, utf16 ? kFits / 2 : kFits), kBudget), "");
    }
}

// A line whose text needs most of the budget: the room for the text may be there once but not
// twice, or there for the text but not for what decodes it. Each budget reads the line whole or
// fails the reader, never ends the process or hands out less than the line.
TEST(TextStreamReader, LongLineNearTheBudgetIsReadWholeOrFailsTheReader) {
    constexpr uint64_t kLine = 4u << 20;  // characters; the text takes four bytes a character
    const struct {
        const wchar_t* encoding;
        bool toEnd;
    } cases[] = {
        {L"UTF-8", false},
        {L"UTF-8", true},
        {L"UTF-16LE", false},
        {L"ISO-8859-2", false},
    };
    const uint64_t budgets[] = {24u << 20, 32u << 20, 48u << 20};
    for (const auto& c : cases) {
        const bool utf16 = std::wstring(c.encoding) == L"UTF-16LE";
        for (const uint64_t budget : budgets) {
            SCOPED_TRACE(testing::Message() << (c.toEnd ? "ReadToEnd " : "ReadLine ") << c.encoding
                                            << " within " << (budget >> 20) << " MB");
            const std::string answer = WexoTest::RunInChild(
                [&c, utf16]() -> std::string {
                    TextStreamReader reader(
                        Stream(new LetterSource(utf16 ? 2 * kLine : kLine, utf16, false), false),
                        c.encoding);
                    WexoStringT<wchar_t> text;
                    bool read = true;
                    if (c.toEnd) {
                        text = reader.ReadToEnd();
                    } else {
                        read = reader.ReadLine(text);
                    }
                    const auto length = static_cast<uint64_t>(text.GetLength());
                    if (read && reader.IsGood() && length == kLine) return "whole";
                    if (!reader.IsGood() && length == 0 && (c.toEnd || !read)) return "failed";
                    return "read " + std::to_string(length) + " characters, the reader " +
                           (reader.IsGood() ? "good" : "failed");
                },
                budget);
            EXPECT_TRUE(answer == "whole" || answer == "failed") << answer;
            if (budget == budgets[std::size(budgets) - 1]) {
                EXPECT_EQ(answer, "whole");
            }
        }
    }
}

// A converter that cannot be had (the address space is used up) fails the read: the line is
// not to come back empty, nor the reader to look as if the text had ended.
TEST(TextStreamReader, LineWhoseConverterCannotBeHadFailsTheReader) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's runtime ends a process that has no address space left";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "the sanitizer's runtime ends a process that has no address space left";
#endif
#endif
    // Encodings decoded by the code-page layer's converter rather than by a table.
    for (const wchar_t* encoding : {L"ISO-8859-2", L"UTF-7", L"Windows-1255"}) {
        SCOPED_TRACE(testing::Message() << encoding);
        const std::string answer = WexoTest::RunInChild(
            [encoding]() -> std::string {
                TextStreamReader reader(BytesStream(Ascii("first line\nsecond line\n")), encoding);
                WexoStringT<wchar_t> line;
                line.Preallocate(64);  // the line is decoded into this block, needing no other
                UseUpMemory();
                // Answers short enough to need no memory of their own.
                if (reader.ReadLine(line)) return "read a line";
                if (reader.IsGood()) return "still good";
                if (reader.ReadLine(line)) return "read on";
                return {};
            },
            64u << 20);
        EXPECT_EQ(answer, "");
    }
}

// Bytes that rightly decode to no text are no failed conversion: the line is empty and the
// reader goes on.
TEST(TextStreamReader, BytesThatDecodeToNoTextGiveAnEmptyLine) {
    TextStreamReader reader(BytesStream(Ascii("+A\nnext\n")), L"UTF-7");
    WexoStringT<wchar_t> line;
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_STREQ(line.GetString(), L"");
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_STREQ(line.GetString(), L"next");
    EXPECT_TRUE(reader.IsGood());
}

// A stream may declare far more than it holds (a zip entry's size is read from the archive):
// the rest is still read whole, with memory for the bytes that come, not for the claim.
TEST(TextStreamReader, ReadToEndOfAStreamClaimingMoreThanItHolds) {
    class ClaimingSource : public LetterSource {
    public:
        ClaimingSource(uint64_t size, uint64_t claim)
            : LetterSource(size, false, true), claim_(claim) {}
        HRESULT Stat(STATSTG* stat, DWORD flags) override {
            const HRESULT hr = LetterSource::Stat(stat, flags);
            if (SUCCEEDED(hr)) stat->cbSize.QuadPart = claim_;
            return hr;
        }

    private:
        uint64_t claim_;
    };
    constexpr uint64_t kBudget = 24u << 20;
    for (const uint64_t size : {uint64_t{1024}, uint64_t{1} << 20}) {
        for (const uint64_t claim : {uint64_t{1} << 30, uint64_t{1} << 40, UINT64_MAX}) {
            SCOPED_TRACE(testing::Message() << size << " bytes claiming " << claim);
            EXPECT_EQ(WexoTest::RunInChild(
                          [size, claim]() -> std::string {
                              TextStreamReader reader(
                                  Stream(new ClaimingSource(size, claim), false), L"UTF-8");
                              const auto text = reader.ReadToEnd();
                              if (!reader.IsGood()) return "the reader failed";
                              if (static_cast<uint64_t>(text.GetLength()) != size)
                                  return "read " + std::to_string(text.GetLength()) + " characters";
                              return {};
                          },
                          kBudget),
                      "");
        }
    }
}

TEST(TextStreamReader, CodePageFromTheTable) {
    TextStreamReader reader(BytesStream({'c', 'a', 'f', 0xE9, ' ', 0x80}), L"Windows-1252");
    EXPECT_EQ(Wide(reader.ReadLine()), L"caf\u00E9 \u20AC");
}

// Every byte decodes as the code-page layer decodes the whole text at once, on the pages read
// through a byte table and on those (1255, 1258) that compose marks across bytes.
TEST(TextStreamReader, WindowsPagesDecodeEveryByteAsTheCodePageLayer) {
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    const Bytes marks = {'a', 0xCC, 'e', 0xD2, 0xE0, 0xDE, 'x'};  // bases and combining marks
    for (UINT page : {1250u, 1251u, 1252u, 1253u, 1254u, 1255u, 1256u, 1257u, 1258u}) {
        const std::wstring name = L"Windows-" + std::to_wstring(page);
        for (const Bytes& bytes : {all, marks}) {
            std::wstring expected(bytes.size(), L'\0');
            expected.resize(static_cast<size_t>(MultiByteToWideChar(
                page, 0, reinterpret_cast<const char*>(bytes.data()),
                static_cast<int>(bytes.size()), expected.data(), static_cast<int>(bytes.size()))));
            ASSERT_FALSE(expected.empty()) << page;
            TextStreamReader reader(BytesStream(bytes), name.c_str());
            EXPECT_EQ(Wide(reader.ReadToEnd()), expected) << page;
        }
    }
}

TEST(TextStreamWriter, EncodesEveryKind) {
    const WexoStringT<wchar_t> text(L"A\u00E9\u20AC\U0001F600");
    struct Case {
        const wchar_t* encoding;
        Bytes bytes;
    } cases[] = {
        {L"UTF-16LE", {0x41, 0x00, 0xE9, 0x00, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE}},
        {L"UTF-16BE", {0x00, 0x41, 0x00, 0xE9, 0x20, 0xAC, 0xD8, 0x3D, 0xDE, 0x00}},
        {L"UTF-8", {0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> written;
        TextStreamWriter writer(WexoUtils::MemStream::CreateOnVector(&written), c.encoding);
        EXPECT_TRUE(writer.Write(text));
        EXPECT_TRUE(writer.Write(WexoStringT<wchar_t>()));
        EXPECT_EQ(Bytes(written.begin(), written.end()), c.bytes) << c.encoding;
    }
}

TEST(TextStreamWriter, RoundTripsThroughTheReader) {
    const WexoStringT<wchar_t> text(L"caf\u00E9 \u20AC line\r\nnext 1+1");
    for (const wchar_t* encoding : {L"UTF-7", L"Windows-1252", L"ISO-8859-15", L"UTF-16BE"}) {
        std::vector<unsigned char> written;
        TextStreamWriter writer(WexoUtils::MemStream::CreateOnVector(&written), encoding);
        ASSERT_TRUE(writer.Write(text));
        TextStreamReader reader(
            WexoUtils::MemStream::CreateFromCopy(written.data(), written.size()), encoding);
        EXPECT_EQ(Wide(reader.ReadToEnd()), Wide(text)) << encoding;
    }
}

TEST(TextStreamWriter, GoodFlagSticksAfterAFailure) {
    TextStreamWriter none(Stream(), L"UTF-8");
    EXPECT_FALSE(none.Write(L"a"));
    EXPECT_FALSE(none.Write(L"b"));

    // A read-only target refuses the first write; the writer must not try again.
    const uint8_t bytes[4] = {};
    TextStreamWriter readOnly(WexoUtils::MemStream::CreateOnBytes(bytes, sizeof bytes), L"UTF-8");
    EXPECT_TRUE(readOnly.IsGood());
    EXPECT_FALSE(readOnly.Write(L"a"));
    EXPECT_FALSE(readOnly.IsGood());
    EXPECT_FALSE(readOnly.Write(WexoStringT<wchar_t>()));

    // A target that takes fewer bytes than it is given, without an error.
    struct ShortSink : WexoUtils::StreamBase {
        HRESULT Write(const void*, ULONG cb, ULONG* written) override {
            if (written) *written = cb > 2 ? 2 : cb;
            return S_OK;
        }
    };
    TextStreamWriter shortWrite(Stream(new ShortSink, false), L"UTF-16LE");
    EXPECT_TRUE(shortWrite.Write(L"a"));
    EXPECT_FALSE(shortWrite.Write(L"bc"));
    EXPECT_FALSE(shortWrite.IsGood());
    EXPECT_FALSE(shortWrite.Write(L"d"));

    TextStreamWriter badKind(WexoUtils::MemStream::Create(0), 7, 0);
    EXPECT_FALSE(badKind.Write(L"a"));
    EXPECT_FALSE(badKind.IsGood());
}

// A target that fills up: what reached it is exactly the start of the encoded text, each byte
// once, and the writer stops at the failing write.
TEST(TextStreamWriter, AFullTargetHoldsTheStartOfTheTextOnce) {
    std::vector<WexoStringT<wchar_t>> lines;
    Bytes encoded;
    for (int i = 0; i < 3000; ++i) {
        lines.emplace_back((L"line \u00E9 " + std::to_wstring(i) + L"\n").c_str());
        TextStreamWriter(Stream(), L"UTF-8").Encode(lines.back(), encoded);
    }
    for (uint64_t capacity : {0ull, 1ull, 13ull, 4096ull, 30000ull}) {
        SCOPED_TRACE(capacity);
        auto* sink = new WexoTest::LimitedSink(capacity);
        TextStreamWriter writer(Stream(sink, false), L"UTF-8");
        size_t accepted = 0;
        while (accepted < lines.size() && writer.Write(lines[accepted])) ++accepted;
        EXPECT_LT(accepted, lines.size());
        EXPECT_FALSE(writer.IsGood());
        sink->capacity = UINT64_MAX;
        EXPECT_FALSE(writer.Write(L"more"));
        EXPECT_EQ(sink->bytes.size(), capacity);
        EXPECT_TRUE(std::equal(sink->bytes.begin(), sink->bytes.end(), encoded.begin()));
    }
}

}  // namespace
