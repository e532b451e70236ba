/*
 * Runs one table of container kinds through the same checks: reads at and across the end, whether
 * the caller's bytes show through, writes past the end, resizing and reference counting. Each row
 * builds its container over fresh Sources and says whether it is read-only and reads in place; the
 * loop derives the expected results from those two flags. A second test writes inside a read-only
 * range.
 */
#include "foundation/streams/data_container.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace WexoUtils::DataContainer;

namespace {

const unsigned char kTen[10] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

// The bytes the caller keeps; the caller-backed kinds read them in place.
struct Sources {
    std::vector<unsigned char> bytes{kTen, kTen + 10};
    std::vector<char> chars{kTen, kTen + 10};
    unsigned char array[10] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
};

std::vector<unsigned char> ReadAll(Base& container) {
    std::vector<unsigned char> bytes(container.Size());
    uint64_t read = 0;
    EXPECT_EQ(container.ReadAt(bytes.data(), bytes.size(), 0, &read), S_OK);
    EXPECT_EQ(read, bytes.size());
    return bytes;
}

}  // namespace

TEST(DataContainer, Kinds) {
    struct Case {
        const char* name;
        std::function<Base*(Sources&)> make;
        bool readOnly;
        bool readsInPlace;  // a change to the caller's bytes shows through
    } cases[] = {
        {"MemBuffer",
         [](Sources&) {
             // MemBuffer starts empty, so its ten bytes arrive through a write that grows it.
             auto* container = new MemBuffer;
             container->WriteAt(kTen, 10, 0, nullptr);
             return container;
         },
         false, false},
        {"ConstBuffer", [](Sources& s) { return new ConstBuffer(s.array, 10); }, true, true},
        {"ConstVectorRef", [](Sources& s) { return new ConstVectorRef<unsigned char>(&s.bytes); },
         true, true},
        {"VectorRef<unsigned char>",
         [](Sources& s) { return new VectorRef<unsigned char>(&s.bytes); }, false, true},
        {"VectorRef<char>", [](Sources& s) { return new VectorRef<char>(&s.chars); }, false, true},
        {"ConstVectorCopy",
         [](Sources& s) {
             return new ConstVectorCopy<unsigned char>(std::vector<unsigned char>(s.bytes));
         },
         true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each case, because the loop overwrites the first bytes below.
        Sources sources;
        Base* container = c.make(sources);
        EXPECT_EQ(container->Size(), 10u);
        EXPECT_EQ(container->IsReadOnly(), c.readOnly);

        unsigned char out[4] = {};
        // Starts at 9 so that a count left unset shows. Of the four bytes asked for at 8 only 18
        // and 19 remain; a read at 10, the exact end, succeeds with none.
        uint64_t read = 9;
        ASSERT_EQ(container->ReadAt(out, 4, 8, &read), S_OK);
        EXPECT_EQ(read, 2u);
        EXPECT_EQ(out[0], 18);
        EXPECT_EQ(container->ReadAt(out, 4, 10, &read), S_OK);
        EXPECT_EQ(read, 0u);

        sources.bytes[0] = sources.array[0] = 0xAA;
        sources.chars[0] = static_cast<char>(0xAA);
        EXPECT_EQ(ReadAll(*container)[0], c.readsInPlace ? 0xAA : 10);

        // Writing past the end grows a writable container with zero bytes; the read-only kinds
        // refuse to grow and keep their bytes.
        const std::vector<unsigned char> before = ReadAll(*container);
        uint64_t written = 0;
        // Two bytes at 12 leave a gap after the ten present: bytes 10 and 11 become zero and the
        // size 14, and Resize(20) adds six more zeros.
        EXPECT_EQ(container->WriteAt("\x01\x02", 2, 12, &written),
                  c.readOnly ? STG_E_MEDIUMFULL : S_OK);
        EXPECT_EQ(container->Resize(20), !c.readOnly);
        if (c.readOnly) {
            EXPECT_EQ(ReadAll(*container), before);
        } else {
            std::vector<unsigned char> expected = before;
            expected.resize(20, 0);
            expected[12] = 1;
            expected[13] = 2;
            EXPECT_EQ(written, 2u);
            EXPECT_EQ(ReadAll(*container), expected);
        }

        EXPECT_EQ(container->AddRef(), 2u);
        EXPECT_EQ(container->Release(), 1u);
        // Gives up the reference the container was created with, so it must stay the last use.
        EXPECT_EQ(container->Release(), 0u);
    }
}

TEST(DataContainer, WriteInsideReadOnlyBytesFails) {
    Sources sources;
    ConstBuffer container(sources.array, 10);
    EXPECT_EQ(container.GetWritePointer(0), nullptr);
    // The range fits, so the answer is E_FAIL and not the STG_E_MEDIUMFULL of a write past the
    // end.
    EXPECT_EQ(container.WriteAt("x", 1, 0, nullptr), E_FAIL);
    EXPECT_EQ(sources.array[0], 10);
}
